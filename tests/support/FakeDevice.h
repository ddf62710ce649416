/*
 * Resource fakes answer the renderer's queries from plain members, and the command buffer turns
 * the calls it overrides into text. That text draws on the other fakes: a pipeline shows up by its
 * DebugName and a texture by its name, so a test that gives them distinct names can tell them
 * apart in Calls. Operations the command buffer leaves alone fall through to
 * ForwardingCommandBuffer, which does nothing while Inner is null. Counters such as Uploads and
 * Draws run even where the detailed record is switched off.
 */
#pragma once

// Device objects without a GPU, for tests and benchmarks of the renderers' CPU side: textures
// compared by identity, buffers that keep their last upload, and a command buffer that records
// what it was asked to do.
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "support/ForwardingCommandBuffer.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane::Testing {

class FakeTexture2D : public Texture2D
{
public:
	explicit FakeTexture2D(std::string name = "Fake") : m_Name(std::move(name)) {}
	void Bind(uint32_t) const override {}
	void Unbind(uint32_t) const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetPath() const override { return m_Name; }
	// The address serves as the ID: distinct among live textures, but different from run to run
	// and open to reuse once a texture is destroyed, so tests should not expect a fixed value or
	// order.
	uint64_t GetRendererID() const override { return reinterpret_cast<uintptr_t>(this); }
	// Two textures with the same name still compare unequal.
	bool operator==(const Texture2D& other) const override { return this == &other; }
	void SetData(const void*, uint32_t) override {}
	void Fill(uint32_t) override {}
	void SetData(const void*) override {}
	uint32_t GetWidth() const override { return 1; }
	uint32_t GetHeight() const override { return 1; }

private:
	std::string m_Name;
};

class FakeVertexBuffer : public VertexBuffer
{
public:
	void Bind() const override {}
	void Unbind() const override {}
	// Replaces Bytes as a whole, so 64 bytes followed by 16 leave it 16 long. With KeepBytes off
	// the counters still advance, but Bytes stays at the last upload that was kept.
	void SetData(const void* data, uint32_t size) override
	{
		Uploads++;
		LastSize = size;
		if (KeepBytes)
			Bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
	}
	const VertexLayout& GetLayout() const override { return m_Layout; }
	void SetLayout(const VertexLayout& layout) override { m_Layout = layout; }

	bool KeepBytes = true;
	uint32_t Uploads = 0;
	uint32_t LastSize = 0;
	std::vector<uint8_t> Bytes;

private:
	VertexLayout m_Layout;
};

class FakeUniformBuffer : public UniformBuffer
{
public:
	// Bytes starts zeroed and keeps this length; uploads patch ranges of it instead of replacing
	// it.
	explicit FakeUniformBuffer(uint32_t size) : Bytes(size) {}
	void SetData(const void* data, uint32_t size, uint32_t offset) override
	{
		Uploads++;
		// A 64-byte buffer takes 16 bytes at offset 48, since 48 + 16 = 64, but 16 bytes at 52
		// would end at 68 and are not copied. Uploads has counted the call either way.
		if (offset + size <= Bytes.size())
			std::memcpy(Bytes.data() + offset, data, size);
	}

	uint32_t Uploads = 0;
	std::vector<uint8_t> Bytes;
};

class FakePipeline : public Pipeline
{
public:
	explicit FakePipeline(PipelineSpecification specification) : m_Specification(std::move(specification)) {}
	void Bind() override {}
	const PipelineSpecification& GetSpecification() const override { return m_Specification; }

private:
	PipelineSpecification m_Specification;
};

// A shader whose reflection and built flag a test writes.
class FakeShader : public Shader
{
public:
	// Compiled is inherited, so it has to be assigned in the body; an initialiser list takes only
	// the class's own members.
	explicit FakeShader(std::string name = "Fake", bool compiled = true) : m_Name(std::move(name)) { Compiled = compiled; }
	void Bind() const override {}
	void Unbind() const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_Name; }
	const ShaderReflection& GetReflection() const override { return Reflection; }

	// Adds a uniform block of size bytes at binding.
	ShaderUniformBuffer& AddBlock(uint32_t binding, uint32_t size)
	{
		// The caller gets a reference to the stored element and can go on filling it. Finish with
		// it before the next AddBlock, which may move the elements. Bindings are not checked for
		// duplicates: two blocks at binding 2 are both named "Block2".
		ShaderUniformBuffer& block = Reflection.UniformBuffers.emplace_back();
		block.Name = "Block" + std::to_string(binding);
		block.Binding = binding;
		block.Size = size;
		return block;
	}

	ShaderReflection Reflection;

private:
	std::string m_Name;
};

// Each call becomes one line of Calls, e.g. "DrawIndexed 6", "BindTexture 1 0 Fake"; a buffer made
// with record false keeps only Draws. The passes, viewports, instanced draws and compute work are
// not written down, and Inner stays unset.
class FakeCommandBuffer : public ForwardingCommandBuffer
{
public:
	explicit FakeCommandBuffer(bool record = true) : m_Record(record) {}

	void SetScissor(int x, int y, uint32_t width, uint32_t height) override
	{
		// Capturing by reference is fine here and below because Add runs the lambda before it
		// returns and does not store it.
		Add([&] {
			return "SetScissor " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height);
		});
	}
	void ResetScissor() override { Add([] { return std::string("ResetScissor"); }); }
	void BindPipeline(const Ref<Pipeline>& pipeline) override
	{
		Add([&] { return "BindPipeline " + (pipeline ? pipeline->GetSpecification().DebugName : std::string("null")); });
	}
	void BindVertexBuffer(const Ref<VertexBuffer>&) override { Add([] { return std::string("BindVertexBuffer"); }); }
	void BindIndexBuffer(const Ref<IndexBuffer>&) override { Add([] { return std::string("BindIndexBuffer"); }); }
	void BindUniformBuffer(const Ref<UniformBuffer>&, uint32_t binding) override
	{
		Add([&] { return "BindUniformBuffer " + std::to_string(binding); });
	}
	void BindTexture(const Ref<Texture2D>& texture, uint32_t binding, uint32_t arrayIndex) override
	{
		Add([&] {
			return "BindTexture " + std::to_string(binding) + " " + std::to_string(arrayIndex) + " " + (texture ? texture->GetName() : "null");
		});
	}
	void BindFramebufferDepth(const Ref<Framebuffer>&, uint32_t binding, uint32_t) override
	{
		Add([&] { return "BindFramebufferDepth " + std::to_string(binding); });
	}
	void BindTextureCube(const Ref<TextureCube>&, uint32_t binding, uint32_t) override
	{
		Add([&] { return "BindTextureCube " + std::to_string(binding); });
	}
	void BindFramebufferColor(const Ref<Framebuffer>&, uint32_t attachmentIndex, uint32_t binding) override
	{
		// The text puts the binding first, the reverse of the parameters: attachment 1 at binding
		// 3 reads "BindFramebufferColor 3 1".
		Add([&] { return "BindFramebufferColor " + std::to_string(binding) + " " + std::to_string(attachmentIndex); });
	}
	void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int vertexOffset) override
	{
		Draws++;
		if (m_Record)
		{
			// These two values are missing from the text line. Entry n belongs to the nth
			// DrawIndexed, not to Calls[n] or the nth draw, because indirect and line draws add no
			// entry.
			FirstIndices.push_back(firstIndex);
			VertexOffsets.push_back(vertexOffset);
		}
		Add([&] { return "DrawIndexed " + std::to_string(indexCount); });
	}
	void DrawIndexedIndirect(const Ref<StorageBuffer>&, uint32_t offset, uint32_t drawCount, uint32_t stride) override
	{
		// One indirect call counts as one draw, whatever its drawCount.
		Draws++;
		Add([&] {
			return "DrawIndexedIndirect " + std::to_string(offset) + " " + std::to_string(drawCount) + " " + std::to_string(stride);
		});
	}
	void DrawLines(uint32_t vertexCount) override
	{
		Draws++;
		Add([&] { return "DrawLines " + std::to_string(vertexCount); });
	}

	// Calls that start with prefix.
	size_t Count(const std::string& prefix) const
	{
		// The match is on raw text: "DrawIndexed" also counts the DrawIndexedIndirect lines, while
		// "DrawIndexed " with its trailing space leaves them out. In the same way "BindTexture 1"
		// takes in binding 10. A buffer that does not record gives 0.
		size_t count = 0;
		for (const auto& call : Calls)
			count += call.starts_with(prefix) ? 1 : 0;
		return count;
	}

	uint32_t Draws = 0;
	std::vector<uint32_t> FirstIndices; // per DrawIndexed
	std::vector<int> VertexOffsets;     // per DrawIndexed
	std::vector<std::string> Calls;

private:
	// Formats the call only when recording: a silent buffer stands for a device that does nothing.
	template<typename Describe>
	void Add(Describe&& describe)
	{
		if (m_Record)
			Calls.push_back(describe());
	}

	bool m_Record;
};

}
