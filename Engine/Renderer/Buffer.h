#pragma once

#include "Asset/Asset.h"
#include "Renderer/VertexLayout.h"

#include <cstdint>

namespace Zelvane {

class VertexBuffer : public Asset
{
public:
	virtual void Bind() const = 0;
	virtual void Unbind() const = 0;
	// The draws that bind this buffer next read these bytes.
	virtual void SetData(const void* data, uint32_t size) = 0;
	virtual const VertexLayout& GetLayout() const = 0;
	virtual void SetLayout(const VertexLayout& layout) = 0;

	static Ref<VertexBuffer> Create(uint32_t size);
	static Ref<VertexBuffer> Create(const void* data, uint32_t size);
};

// 32-bit indices.
class IndexBuffer : public Asset
{
public:
	virtual void Bind() const = 0;
	virtual void Unbind() const = 0;
	virtual uint32_t GetCount() const = 0;

	static Ref<IndexBuffer> Create(const uint32_t* indices, uint32_t count);
};

// Made for one binding number, the shader's own.
class UniformBuffer : public Asset
{
public:
	virtual void SetData(const void* data, uint32_t size, uint32_t offset = 0) = 0;

	static Ref<UniformBuffer> Create(uint32_t size, uint32_t binding);
};

class StorageBuffer : public Asset
{
public:
	virtual void SetData(const void* data, uint32_t size, uint32_t offset = 0) = 0;
	// Waits for earlier GPU writes to the buffer.
	virtual void GetData(void* out, uint32_t size, uint32_t offset = 0) = 0;
	virtual uint32_t GetSize() const = 0;

	static Ref<StorageBuffer> Create(uint32_t size, uint32_t binding, bool indirectArguments = false);
};

}
