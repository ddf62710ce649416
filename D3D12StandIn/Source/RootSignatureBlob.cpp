/*
 * Turns a D3D12 root signature description into a checked, flat byte form and reads that form
 * back. D3D12SerializeRootSignature copies the description into a RootSignatureRecord, resolves
 * appended offsets, runs CheckRootSignature and writes the blob when no fault text comes back. The
 * check flattens table ranges, root parameters and static samplers into Span entries and compares
 * them pairwise. The writer and the reader each spell out the word order, so a field moved in one
 * must move in the other.
 */
#include "RootSignatureBlob.h"

#include "Device.h"

#include <fmt/format.h>

#include <cstring>

namespace Zelvane::D3D12StandIn {

namespace {

constexpr uint32_t Magic = 0x31535a52; // "RZS1"

void Put(std::vector<uint8_t>& out, uint32_t value)
{
	const size_t at = out.size();
	out.resize(at + 4);
	std::memcpy(out.data() + at, &value, 4);
}

struct Reader
{
	const uint8_t* Bytes;
	size_t Size;
	size_t At = 0;
	// Size - At cannot wrap, because At moves by 4 only after at least 4 bytes were found left. On
	// failure value and At stay as they were. memcpy lets the bytes start at any alignment.
	bool Get(uint32_t& value)
	{
		if (Size - At < 4)
			return false;
		std::memcpy(&value, Bytes + At, 4);
		At += 4;
		return true;
	}
};

enum class RegisterKind { Cbv, Srv, Uav, Sampler };

const char* KindName(RegisterKind kind)
{
	// Indexed by the enum's value, so the names must keep the order of RegisterKind.
	static const char* names[] = { "CBV", "SRV", "UAV", "SAMPLER" };
	return names[int(kind)];
}

RegisterKind KindOf(D3D12_DESCRIPTOR_RANGE_TYPE type)
{
	switch (type)
	{
	case D3D12_DESCRIPTOR_RANGE_TYPE_SRV: return RegisterKind::Srv;
	case D3D12_DESCRIPTOR_RANGE_TYPE_UAV: return RegisterKind::Uav;
	case D3D12_DESCRIPTOR_RANGE_TYPE_CBV: return RegisterKind::Cbv;
	default: return RegisterKind::Sampler;
	}
}

const char* VisibilityName(D3D12_SHADER_VISIBILITY visibility)
{
	switch (visibility)
	{
	case D3D12_SHADER_VISIBILITY_ALL: return "ALL";
	case D3D12_SHADER_VISIBILITY_VERTEX: return "VERTEX";
	case D3D12_SHADER_VISIBILITY_PIXEL: return "PIXEL";
	default: return "OTHER";
	}
}

// One run of registers, half open: b2 with a count of 3 is First 2, End 5. End is 64-bit so that a
// run reaching register 0xFFFFFFFF ends at 0x100000000 instead of wrapping to 0.
struct Span
{
	RegisterKind Kind;
	uint32_t Space, First;
	uint64_t End; // one past the last register
	D3D12_SHADER_VISIBILITY Visibility;
	// Indexes the static samplers instead when Slot is -2.
	uint32_t Parameter;
	int Slot; // range index in a table, -1 for a root descriptor, -2 for a static sampler
};

std::string Where(const Span& span)
{
	if (span.Slot == -2)
		return fmt::format("static sampler [{}], visibility: {}", span.Parameter, VisibilityName(span.Visibility));
	if (span.Slot < 0)
		return fmt::format("root parameter [{}], visibility: {}", span.Parameter, VisibilityName(span.Visibility));
	return fmt::format("root parameter [{}], visibility: {}, descriptor table slot [{}]", span.Parameter, VisibilityName(span.Visibility), span.Slot);
}

} // namespace

// Every field takes one 4-byte word. A record without parameters or static samplers gives 16 bytes
// (magic, count, sampler count, flags); a parameter adds 24 and each of its ranges 20, so one
// table with one range makes 60.
std::vector<uint8_t> WriteRootSignatureBlob(const RootSignatureRecord& record)
{
	std::vector<uint8_t> out;
	Put(out, Magic);
	Put(out, uint32_t(record.Parameters.size()));
	for (const auto& parameter : record.Parameters)
	{
		Put(out, parameter.Type);
		Put(out, parameter.Visibility);
		Put(out, parameter.Register);
		Put(out, parameter.Space);
		Put(out, parameter.Num32BitValues);
		Put(out, uint32_t(parameter.Ranges.size()));
		for (const auto& range : parameter.Ranges)
		{
			Put(out, range.Type);
			Put(out, range.Count);
			Put(out, range.BaseRegister);
			Put(out, range.Space);
			Put(out, range.Offset);
		}
	}
	// The count comes from StaticSamplers but the entries from StaticSamplerRegisters; the two
	// must agree, or the reader takes the wrong words for samplers and flags.
	Put(out, record.StaticSamplers);
	for (const auto& sampler : record.StaticSamplerRegisters)
	{
		Put(out, sampler.Register);
		Put(out, sampler.Space);
		Put(out, sampler.Visibility);
	}
	Put(out, record.Flags);
	return out;
}

// Returns false at the first word that is missing or fails its test. The record may then be partly
// filled, so a caller must not use it after a failure.
bool ReadRootSignatureBlob(const uint8_t* bytes, size_t size, RootSignatureRecord& record)
{
	Reader in{ bytes, size };
	uint32_t magic = 0, count = 0;
	if (!in.Get(magic) || magic != Magic || !in.Get(count) || count > 64)
		return false;
	record.Parameters.resize(count);
	for (auto& parameter : record.Parameters)
	{
		uint32_t type, visibility, ranges;
		// A range takes five words, 20 bytes, so a count larger than the remaining bytes can hold
		// is refused before resize allocates for it. With 50 bytes left, at most 2 ranges pass.
		if (!in.Get(type) || !in.Get(visibility) || !in.Get(parameter.Register) || !in.Get(parameter.Space) ||
			!in.Get(parameter.Num32BitValues) || !in.Get(ranges) || type > D3D12_ROOT_PARAMETER_TYPE_UAV || ranges > (size - in.At) / 20)
			return false;
		parameter.Type = D3D12_ROOT_PARAMETER_TYPE(type);
		parameter.Visibility = D3D12_SHADER_VISIBILITY(visibility);
		parameter.Ranges.resize(ranges);
		for (auto& range : parameter.Ranges)
		{
			uint32_t rangeType;
			if (!in.Get(rangeType) || !in.Get(range.Count) || !in.Get(range.BaseRegister) || !in.Get(range.Space) || !in.Get(range.Offset) ||
				rangeType > D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER)
				return false;
			range.Type = D3D12_DESCRIPTOR_RANGE_TYPE(rangeType);
		}
	}
	// The same bound for static samplers, at three words or 12 bytes each.
	if (!in.Get(record.StaticSamplers) || record.StaticSamplers > (size - in.At) / 12)
		return false;
	record.StaticSamplerRegisters.resize(record.StaticSamplers);
	for (auto& sampler : record.StaticSamplerRegisters)
	{
		uint32_t visibility;
		if (!in.Get(sampler.Register) || !in.Get(sampler.Space) || !in.Get(visibility))
			return false;
		sampler.Visibility = D3D12_SHADER_VISIBILITY(visibility);
	}
	uint32_t flags;
	// Flags must be the last word: leftover bytes fail the read, and record.Flags is assigned only
	// when the size matches exactly.
	return in.Get(flags) && in.At == size && ((record.Flags = D3D12_ROOT_SIGNATURE_FLAGS(flags)), true);
}

std::string CheckRootSignature(const RootSignatureRecord& record)
{
	std::vector<Span> spans;
	for (uint32_t p = 0; p < record.Parameters.size(); ++p)
	{
		const auto& parameter = record.Parameters[p];
		switch (parameter.Type)
		{
		case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
		{
			if (parameter.Ranges.empty())
				return fmt::format("Root parameter [{}] is a descriptor table with no ranges.", p);
			bool samplers = false, views = false;
			for (int r = 0; r < int(parameter.Ranges.size()); ++r)
			{
				const auto& range = parameter.Ranges[r];
				(range.Type == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER ? samplers : views) = true;
				if (range.Count == 0)
					return fmt::format("Descriptor table slot [{}] of root parameter [{}] has no descriptors.", r, p);
				// A count of UINT_MAX means unbounded and runs to the end of the register space,
				// whatever the base; otherwise the base is widened first so that the sum cannot
				// wrap.
				const uint64_t end = range.Count == UINT_MAX ? uint64_t(UINT_MAX) + 1 : uint64_t(range.BaseRegister) + range.Count;
				spans.push_back({ KindOf(range.Type), range.Space, range.BaseRegister, end, parameter.Visibility, p, r });
			}
			if (samplers && views)
				return fmt::format("Root parameter [{}] mixes sampler ranges with other ranges in one descriptor table.", p);
			break;
		}
		// Shaders read root constants through a constant buffer register, so they compete with
		// CBVs for it.
		case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
		case D3D12_ROOT_PARAMETER_TYPE_CBV:
			spans.push_back({ RegisterKind::Cbv, parameter.Space, parameter.Register, uint64_t(parameter.Register) + 1, parameter.Visibility, p, -1 });
			break;
		case D3D12_ROOT_PARAMETER_TYPE_SRV:
			spans.push_back({ RegisterKind::Srv, parameter.Space, parameter.Register, uint64_t(parameter.Register) + 1, parameter.Visibility, p, -1 });
			break;
		case D3D12_ROOT_PARAMETER_TYPE_UAV:
			spans.push_back({ RegisterKind::Uav, parameter.Space, parameter.Register, uint64_t(parameter.Register) + 1, parameter.Visibility, p, -1 });
			break;
		}
	}
	for (uint32_t s = 0; s < record.StaticSamplerRegisters.size(); ++s)
	{
		const auto& sampler = record.StaticSamplerRegisters[s];
		spans.push_back({ RegisterKind::Sampler, sampler.Space, sampler.Register, uint64_t(sampler.Register) + 1, sampler.Visibility, s, -2 });
	}
	for (size_t i = 0; i < spans.size(); ++i)
		for (size_t j = 0; j < i; ++j)
		{
			const Span& a = spans[j];
			const Span& b = spans[i];
			// Registers clash only if some stage can see both: VERTEX beside PIXEL may reuse b0,
			// ALL beside either may not.
			const bool seenTogether = a.Visibility == D3D12_SHADER_VISIBILITY_ALL || b.Visibility == D3D12_SHADER_VISIBILITY_ALL || a.Visibility == b.Visibility;
			// Half-open runs meet when each starts before the other ends. 0 to 4 and 3 to 4 meet
			// (0 < 4, 3 < 4); 0 to 4 and 4 to 5 do not, as 4 < 4 fails.
			if (a.Kind == b.Kind && a.Space == b.Space && seenTogether && a.First < b.End && b.First < a.End)
				return fmt::format("Shader register range of type {} ({}) overlaps with another shader register range ({}).",
					KindName(b.Kind), Where(b), Where(a));
		}
	return {};
}

} // namespace Zelvane::D3D12StandIn

using namespace Zelvane::D3D12StandIn;

HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc, D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob, ID3DBlob** error)
{
	// Cleared before any check, so a failing call leaves no stale pointer in the outputs.
	if (blob)
		*blob = nullptr;
	if (error)
		*error = nullptr;
	if (!desc || !blob)
		return E_POINTER;
	if (HRESULT hr = Injected("D3D12SerializeRootSignature"); FAILED(hr))
		return hr;
	// The text is stored with its terminating zero, so the buffer can be read as a C string. The
	// caller owns the new blob.
	auto fail = [&](const std::string& text) {
		if (error)
			*error = new Blob(std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1));
		return E_INVALIDARG;
	};
	if (version != D3D_ROOT_SIGNATURE_VERSION_1_0)
		return fail("Only root signature version 1.0 is served.");
	// ReadRootSignatureBlob refuses more than 64 parameters as well, so the two limits must move
	// together.
	if ((desc->NumParameters && !desc->pParameters) || desc->NumParameters > 64)
		return fail("The parameters are missing or too many.");
	RootSignatureRecord record;
	if (desc->NumStaticSamplers && !desc->pStaticSamplers)
		return fail("The static samplers are missing.");
	record.StaticSamplers = desc->NumStaticSamplers;
	for (UINT s = 0; s < desc->NumStaticSamplers; ++s)
	{
		const D3D12_STATIC_SAMPLER_DESC& sampler = desc->pStaticSamplers[s];
		record.StaticSamplerRegisters.push_back({ sampler.ShaderRegister, sampler.RegisterSpace, sampler.ShaderVisibility });
	}
	record.Flags = desc->Flags;
	for (UINT p = 0; p < desc->NumParameters; ++p)
	{
		const D3D12_ROOT_PARAMETER& source = desc->pParameters[p];
		RootParameterRecord parameter{ source.ParameterType, source.ShaderVisibility, 0, 0, 0, {} };
		if (source.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
		{
			const auto& table = source.DescriptorTable;
			if (table.NumDescriptorRanges && !table.pDescriptorRanges)
				return fail(fmt::format("Root parameter [{}] has no range array.", p));
			// Where an appended range starts. Ranges of 3 and 2 descriptors, both appended, get
			// offsets 0 and 3, and next ends at 5.
			uint32_t next = 0;
			for (UINT r = 0; r < table.NumDescriptorRanges; ++r)
			{
				const auto& range = table.pDescriptorRanges[r];
				const uint32_t offset = range.OffsetInDescriptorsFromTableStart == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND ? next : range.OffsetInDescriptorsFromTableStart;
				parameter.Ranges.push_back({ range.RangeType, range.NumDescriptors, range.BaseShaderRegister, range.RegisterSpace, offset });
				// Adding UINT_MAX would wrap, so an unbounded range pins next to UINT_MAX.
				next = range.NumDescriptors == UINT_MAX ? UINT_MAX : offset + range.NumDescriptors;
			}
		}
		else if (source.ParameterType == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)
		{
			parameter.Register = source.Constants.ShaderRegister;
			parameter.Space = source.Constants.RegisterSpace;
			parameter.Num32BitValues = source.Constants.Num32BitValues;
		}
		else
		{
			parameter.Register = source.Descriptor.ShaderRegister;
			parameter.Space = source.Descriptor.RegisterSpace;
		}
		record.Parameters.push_back(std::move(parameter));
	}
	if (std::string fault = CheckRootSignature(record); !fault.empty())
		return fail(fault);
	*blob = new Blob(WriteRootSignatureBlob(record));
	return S_OK;
}
