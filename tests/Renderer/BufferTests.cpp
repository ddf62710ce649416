/*
 * Creates vertex, index, uniform and storage buffers through the renderer's factories and checks
 * them against what OpenGL itself reports. The tests cast to the OpenGL class for the buffer name,
 * then query size, usage and contents by that name, so these checks do not depend on what is
 * bound.
 */
#include "GLTestSupport.h"

#include "Devices/OpenGL/Buffers/GLIndexBuffer.h"
#include "Devices/OpenGL/Buffers/GLStorageBuffer.h"
#include "Devices/OpenGL/Buffers/GLUniformBuffer.h"
#include "Devices/OpenGL/Buffers/GLVertexBuffer.h"

#include <epoxy/gl.h>

namespace Zelvane::Testing {

namespace {
	class BufferTest : public GLTest {};

	template<typename T>
	std::vector<T> Contents(uint32_t buffer, size_t count, size_t offset = 0)
	{
		// The count is in elements but the offset is in bytes. The range must lie inside the
		// buffer; otherwise OpenGL raises an error and the zeros remain.
		std::vector<T> data(count);
		glGetNamedBufferSubData(buffer, GLintptr(offset), GLsizeiptr(count * sizeof(T)), data.data());
		return data;
	}

	GLint Parameter(uint32_t buffer, GLenum name)
	{
		// Stays -1 if the query fails, which no test expects.
		GLint value = -1;
		glGetNamedBufferParameteriv(buffer, name, &value);
		return value;
	}
}

TEST_F(BufferTest, VertexBuffersAreDynamicAndRefilledFromTheStart)
{
	auto empty = VertexBuffer::Create(64);
	const auto id = empty.As<GLVertexBuffer>()->GetRendererID();
	const float first[4] = { 1, 2, 3, 4 }, second[2] = { 9, 8 };
	empty->SetData(first, sizeof(first));
	EXPECT_EQ(Parameter(id, GL_BUFFER_SIZE), 64);
	EXPECT_EQ(Parameter(id, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
	empty->SetData(second, sizeof(second));
	// The second upload is 8 bytes long, so it replaces the first two floats and leaves 3 and 4
	// from the first upload.
	EXPECT_EQ(Contents<float>(id, 4), (std::vector<float>{ 9, 8, 3, 4 }));

	auto filled = VertexBuffer::Create(first, sizeof(first));
	EXPECT_EQ(Contents<float>(filled.As<GLVertexBuffer>()->GetRendererID(), 4), (std::vector<float>{ 1, 2, 3, 4 }));
	const VertexLayout layout = { { "a_Position", VertexAttributeType::Float2 } };
	filled->SetLayout(layout);
	// Two 4-byte floats give a stride of 8.
	EXPECT_EQ(filled->GetLayout().Stride, 8u);
}

// The driver fills the storage it allocates: a buffer made without data holds only what its
// uploads have needed, doubling up to the size it was made with.
TEST_F(BufferTest, VertexBuffersMadeWithoutDataGrowWithTheirUploads)
{
	constexpr uint32_t Made = 1u << 20;
	auto buffer = VertexBuffer::Create(Made);
	const auto id = buffer.As<GLVertexBuffer>()->GetRendererID();
	EXPECT_EQ(Parameter(id, GL_BUFFER_SIZE), 0) << "nothing before the first upload";

	struct Step
	{
		uint32_t Upload;
		GLint Storage;
	};
	// Storage starts at 64 KiB and grows only when an upload does not fit. From 128 KiB, doubling
	// gives 256, too little for 600, so the upload's own size is used. From 600, doubling would
	// give 1200, which is capped at the 1024 KiB asked for. A small upload never shrinks it, and
	// an upload above the cap gets exactly its size.
	for (const Step& step : { Step{ 16, 64 << 10 }, Step{ 64 << 10, 64 << 10 }, Step{ (64 << 10) + 4, 128 << 10 }, Step{ 600 << 10, 600 << 10 },
			 Step{ 700 << 10, Made }, Step{ 16, Made }, Step{ 3 * Made, 3 * Made } })
	{
		std::vector<uint32_t> words(step.Upload / 4);
		// Mixing in the upload size gives neighbouring steps different words, so contents left
		// from the step before would show.
		for (size_t i = 0; i < words.size(); i++)
			words[i] = uint32_t(i) ^ step.Upload;
		buffer->SetData(words.data(), step.Upload);
		EXPECT_EQ(Parameter(id, GL_BUFFER_SIZE), step.Storage) << step.Upload;
		EXPECT_EQ(Contents<uint32_t>(id, words.size()), words) << step.Upload;
	}
}

TEST_F(BufferTest, IndexBuffersHold32BitIndices)
{
	// 70000 does not fit in 16 bits, where it would become 4464.
	const uint32_t indices[3] = { 70000, 1, 2 };
	auto buffer = IndexBuffer::Create(indices, 3);
	EXPECT_EQ(buffer->GetCount(), 3u);
	const auto id = buffer.As<GLIndexBuffer>()->GetRendererID();
	EXPECT_EQ(Parameter(id, GL_BUFFER_USAGE), GL_STATIC_DRAW);
	EXPECT_EQ(Contents<uint32_t>(id, 3), (std::vector<uint32_t>{ 70000, 1, 2 }));
}

TEST_F(BufferTest, UniformAndStorageBuffersAttachToTheirBindingAtCreation)
{
	auto uniforms = UniformBuffer::Create(32, 4);
	const auto uniformID = uniforms.As<GLUniformBuffer>()->GetRendererID();
	GLint bound = -1;
	// No bind call comes between creation and this query, so the binding can only come from
	// Create.
	glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 4, &bound);
	EXPECT_EQ(bound, GLint(uniformID));
	EXPECT_EQ(Parameter(uniformID, GL_BUFFER_USAGE), GL_DYNAMIC_COPY);
	const uint32_t value = 0xABCD;
	uniforms->SetData(&value, 4, 12);
	EXPECT_EQ(Contents<uint32_t>(uniformID, 1, 12)[0], 0xABCDu);

	auto storage = StorageBuffer::Create(16, 6, false);
	EXPECT_EQ(storage->GetSize(), 16u);
	glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 6, &bound);
	EXPECT_EQ(bound, GLint(storage.As<GLStorageBuffer>()->GetRendererID()));
	const uint32_t data[2] = { 11, 22 };
	storage->SetData(data, sizeof(data), 8);
	uint32_t back[2] = {};
	// Reads bytes 8 to 15, the last 8 of the 16, so the offset has to be honoured both ways.
	storage->GetData(back, sizeof(back), 8);
	EXPECT_EQ(back[0], 11u);
	EXPECT_EQ(back[1], 22u);
}

// OpenGL objects free their names at once, not through the release queue.
TEST_F(BufferTest, NamesAreDeletedWithTheLastReference)
{
	auto buffer = VertexBuffer::Create(16);
	const auto id = buffer.As<GLVertexBuffer>()->GetRendererID();
	// glIsBuffer is true only for a name that already has a buffer object behind it, not for one
	// merely reserved.
	EXPECT_TRUE(glIsBuffer(id));
	buffer = nullptr;
	EXPECT_FALSE(glIsBuffer(id));
}

}
