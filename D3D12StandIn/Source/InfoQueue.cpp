/*
 * Shows the device's messages through the D3D12 info queue interface. The queue keeps no messages
 * of its own: additions go to Device::Post, while reading, counting and clearing work on
 * Device::Stored under ControlMutex, so queues of one device share one list. A reader takes the
 * count, asks GetMessage for a size and then for the message. The lock is dropped between those
 * calls, so a clear on another thread can make an index invalid.
 */
#include "Device.h"

#include <cstring>

namespace Zelvane::D3D12StandIn {

namespace {

// Stores every message; filters, limits and breaks are accepted and have no effect.
class InfoQueue final : public Object<ID3D12InfoQueue>
{
public:
	explicit InfoQueue(Device* device) : Object(device, "info queue") {}

	HRESULT STDMETHODCALLTYPE SetMessageCountLimit(UINT64) override { return S_OK; }
	void STDMETHODCALLTYPE ClearStoredMessages() override
	{
		std::lock_guard lock(m_Device->ControlMutex);
		m_Device->Stored.clear();
	}
	// Called twice for each message: with a null message it writes the needed size to length, then
	// with a buffer of at least that size it fills it. Header and text share the one block, so
	// "abc" needs sizeof(D3D12_MESSAGE) + 4 bytes. An index past the end gives E_INVALIDARG.
	HRESULT STDMETHODCALLTYPE GetMessage(UINT64 index, D3D12_MESSAGE* message, SIZE_T* length) override
	{
		if (!length)
			return E_INVALIDARG;
		// Held until the copy is done, because stored refers into the list and a clear would leave
		// it dangling.
		std::lock_guard lock(m_Device->ControlMutex);
		if (index >= m_Device->Stored.size())
			return E_INVALIDARG;
		const Message& stored = m_Device->Stored[index];
		const SIZE_T needed = sizeof(D3D12_MESSAGE) + stored.Text.size() + 1;
		if (!message)
		{
			*length = needed;
			return S_OK;
		}
		// length is left unchanged here; the caller gets the needed size by asking again with a
		// null message.
		if (*length < needed)
			return E_INVALIDARG;
		char* text = reinterpret_cast<char*>(message) + sizeof(D3D12_MESSAGE);
		std::memcpy(text, stored.Text.c_str(), stored.Text.size() + 1);
		message->Category = stored.Category;
		message->Severity = stored.Severity;
		message->ID = stored.Id;
		// Points into the caller's own block, so the text survives a clear of the queue but not
		// the freeing of that block.
		message->pDescription = text;
		message->DescriptionByteLength = stored.Text.size() + 1;
		return S_OK;
	}
	// With no filter in force, every stored message counts as allowed. GetNumStoredMessages takes
	// the lock itself, so none is taken here.
	UINT64 STDMETHODCALLTYPE GetNumMessagesAllowedByStorageFilter() override { return GetNumStoredMessages(); }
	UINT64 STDMETHODCALLTYPE GetNumMessagesDeniedByStorageFilter() override { return 0; }
	UINT64 STDMETHODCALLTYPE GetNumStoredMessages() override
	{
		std::lock_guard lock(m_Device->ControlMutex);
		return m_Device->Stored.size();
	}
	UINT64 STDMETHODCALLTYPE GetNumStoredMessagesAllowedByRetrievalFilter() override { return GetNumStoredMessages(); }
	UINT64 STDMETHODCALLTYPE GetNumMessagesDiscardedByMessageCountLimit() override { return 0; }
	// The largest value is how D3D12 expresses "no limit".
	UINT64 STDMETHODCALLTYPE GetMessageCountLimit() override { return UINT64(-1); }
	HRESULT STDMETHODCALLTYPE AddStorageFilterEntries(D3D12_INFO_QUEUE_FILTER*) override { return S_OK; }
	// No filter is kept, so there is none to give back, while adding and pushing succeed to let
	// setup code carry on.
	HRESULT STDMETHODCALLTYPE GetStorageFilter(D3D12_INFO_QUEUE_FILTER*, SIZE_T*) override { return E_NOTIMPL; }
	void STDMETHODCALLTYPE ClearStorageFilter() override {}
	HRESULT STDMETHODCALLTYPE PushEmptyStorageFilter() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE PushCopyOfStorageFilter() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE PushStorageFilter(D3D12_INFO_QUEUE_FILTER*) override { return S_OK; }
	void STDMETHODCALLTYPE PopStorageFilter() override {}
	UINT STDMETHODCALLTYPE GetStorageFilterStackSize() override { return 0; }
	HRESULT STDMETHODCALLTYPE AddRetrievalFilterEntries(D3D12_INFO_QUEUE_FILTER*) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE GetRetrievalFilter(D3D12_INFO_QUEUE_FILTER*, SIZE_T*) override { return E_NOTIMPL; }
	void STDMETHODCALLTYPE ClearRetrievalFilter() override {}
	HRESULT STDMETHODCALLTYPE PushEmptyRetrievalFilter() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE PushCopyOfRetrievalFilter() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE PushRetrievalFilter(D3D12_INFO_QUEUE_FILTER*) override { return S_OK; }
	void STDMETHODCALLTYPE PopRetrievalFilter() override {}
	UINT STDMETHODCALLTYPE GetRetrievalFilterStackSize() override { return 0; }
	HRESULT STDMETHODCALLTYPE AddMessage(D3D12_MESSAGE_CATEGORY category, D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, LPCSTR text) override
	{
		m_Device->Post(severity, category, text ? text : "", id);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE AddApplicationMessage(D3D12_MESSAGE_SEVERITY severity, LPCSTR text) override
	{
		// No id is passed, so the message gets the one Post uses by default. A null text is passed
		// on as an empty string.
		m_Device->Post(severity, D3D12_MESSAGE_CATEGORY_APPLICATION_DEFINED, text ? text : "");
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetBreakOnCategory(D3D12_MESSAGE_CATEGORY, BOOL) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetBreakOnSeverity(D3D12_MESSAGE_SEVERITY, BOOL) override { return S_OK; }
	HRESULT STDMETHODCALLTYPE SetBreakOnID(D3D12_MESSAGE_ID, BOOL) override { return S_OK; }
	BOOL STDMETHODCALLTYPE GetBreakOnCategory(D3D12_MESSAGE_CATEGORY) override { return FALSE; }
	BOOL STDMETHODCALLTYPE GetBreakOnSeverity(D3D12_MESSAGE_SEVERITY) override { return FALSE; }
	BOOL STDMETHODCALLTYPE GetBreakOnID(D3D12_MESSAGE_ID) override { return FALSE; }
	void STDMETHODCALLTYPE SetMuteDebugOutput(BOOL) override {}
	BOOL STDMETHODCALLTYPE GetMuteDebugOutput() override { return TRUE; }
};

} // namespace

ID3D12InfoQueue* MakeInfoQueue(Device* device)
{
	return new InfoQueue(device);
}

} // namespace Zelvane::D3D12StandIn
