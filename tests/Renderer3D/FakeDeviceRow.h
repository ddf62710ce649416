/*
 * Lets a test run the renderer's real start-up and then look at what it asked for. The fixture's
 * SetUp installs a table of creation functions, resets the renderer's data and calls Init, whose
 * device objects then come from that table. What happens afterwards shows up in three places: the
 * calls and depth flags of the main command buffer, the state kept by each fake object, and
 * FakeDeviceLog. The log is one object for the whole process and SetUp does not reset it, so its
 * counts run on from one test to the next.
 */
#pragma once

// Device objects that record what the renderer does with them, so that Renderer3D::Init and the
// frame's passes run whole without a GPU. Installed in place of the OpenGL and Direct3D 12 rows,
// so only a test program that makes no real context of either may use it.
#include "FakeRenderer3D.h"

#include "Renderer/DeviceConstructors.h"

#include <map>

namespace Zelvane::Testing {

// Has no pixels at all: it remembers its specification and how often it was resized, and its read
// functions answer with constants whatever was cleared or drawn.
class FakeFramebuffer : public Framebuffer
{
public:
	explicit FakeFramebuffer(FramebufferSpecification specification) : m_Specification(std::move(specification)) {}
	void Bind() override {}
	void Unbind() override {}
	// The new size goes into the stored specification, so GetSpecification reports it from then
	// on. A resize to the same size counts as well.
	void Resize(uint32_t width, uint32_t height) override
	{
		m_Specification.Width = width;
		m_Specification.Height = height;
		Resizes++;
	}
	int ReadPixel(uint32_t, int, int) override { return -1; }
	glm::vec4 ReadPixelFloat(uint32_t, int, int) override { return glm::vec4(0.0f); }
	bool ReadColorAttachment(uint32_t, std::vector<uint8_t>&) override { return false; }
	void ClearAttachment(uint32_t, int) override {}
	uint64_t GetColorAttachmentRendererID(uint32_t) const override { return 0; }
	const FramebufferSpecification& GetSpecification() const override { return m_Specification; }

	uint32_t Resizes = 0;

private:
	FramebufferSpecification m_Specification;
};

// Keeps the specification because PassRecordingCommandBuffer reads the pass's DebugName and
// ClearDepthAttachment from it.
class FakeRenderPass : public RenderPass
{
public:
	explicit FakeRenderPass(RenderPassSpecification specification) : m_Specification(std::move(specification)) {}
	const RenderPassSpecification& GetSpecification() const override { return m_Specification; }

private:
	RenderPassSpecification m_Specification;
};

class CountingTextureCube : public TextureCube
{
public:
	CountingTextureCube(uint32_t size, uint32_t mips) : m_Size(size), m_Mips(mips) {}
	// Only the number of copies is kept, not the face or level: copying six faces at each of 5
	// levels leaves Copies at 30.
	void CopyFaceFromFramebuffer(const Ref<Framebuffer>&, uint32_t, uint32_t) override { Copies++; }
	uint32_t GetSize() const override { return m_Size; }
	uint32_t GetMipLevelCount() const override { return m_Mips; }

	uint32_t Copies = 0;

private:
	uint32_t m_Size, m_Mips;
};

// Also records the passes and viewports: "BeginRenderPass Name", "EndRenderPass", "SetViewport 32".
class PassRecordingCommandBuffer : public FakeCommandBuffer
{
public:
	void BeginRenderPass(const Ref<RenderPass>& pass) override
	{
		// A null pass is recorded under the name "null" instead of being dereferenced, and gets
		// false in DepthClears. Both lists grow by one on each call, so DepthClears[i] belongs to
		// Passes()[i] as long as neither list is cleared alone.
		Calls.push_back("BeginRenderPass " + (pass ? pass->GetSpecification().DebugName : "null"));
		DepthClears.push_back(pass && pass->GetSpecification().ClearDepthAttachment);
	}
	void EndRenderPass() override { Calls.push_back("EndRenderPass"); }
	// Only the width is written down, so viewports of 32 x 32 and 32 x 16 give the same entry.
	void SetViewport(uint32_t, uint32_t, uint32_t width, uint32_t) override { Calls.push_back("SetViewport " + std::to_string(width)); }

	// Filters the begun passes out of the call list, in order, and cuts off the 16 characters of
	// "BeginRenderPass " with its space: "BeginRenderPass Shadow" gives "Shadow".
	std::vector<std::string> Passes() const
	{
		std::vector<std::string> passes;
		for (const auto& call : Calls)
			if (call.starts_with("BeginRenderPass "))
				passes.push_back(call.substr(16));
		return passes;
	}

	std::vector<bool> DepthClears; // per begun pass: whether it clears its depth
};

// What the fake row made, for the tests to look at.
struct FakeDeviceLog
{
	uint32_t FloatTextures = 0;
	uint32_t Framebuffers = 0;
	uint32_t UniformBuffers = 0;
	// The images handed to the image-texture constructor, with their pixels copied.
	std::vector<DecodedImage> Images;
	// Entry i holds the bytes of Images[i]. Compare against these, since they do not depend on how
	// long the caller keeps its own pixels.
	std::vector<std::vector<uint8_t>> ImagePixels;

	// The log is built on first use, and as the function is inline, all source files of a test
	// program share the same one.
	static FakeDeviceLog& Get()
	{
		static FakeDeviceLog log;
		return log;
	}
};

// Fills the row and registers it. Calling it again, as each SetUp does, just assigns the same
// functions once more.
inline void InstallFakeDevice()
{
	// Static, so that the row outlives this call however the installer holds on to it.
	static DeviceConstructors row{};
	row.MakeFramebuffer = [](const FramebufferSpecification& specification) -> Ref<Framebuffer> {
		FakeDeviceLog::Get().Framebuffers++;
		return Ref<FakeFramebuffer>::Create(specification);
	};
	row.MakeRenderPass = [](const RenderPassSpecification& specification) -> Ref<RenderPass> { return Ref<FakeRenderPass>::Create(specification); };
	// FakeDeviceRenderer3DTest::Commands casts the main command buffer to this type, so the two
	// have to change together.
	row.MakeCommandBuffer = []() -> Ref<CommandBuffer> { return Ref<PassRecordingCommandBuffer>::Create(); };
	row.MakePipeline = [](const PipelineSpecification& specification) -> Ref<Pipeline> { return Ref<FakePipeline>::Create(specification); };
	row.MakeShader = [](const std::string& path) -> Ref<Shader> { return Ref<FakeShader>::Create(path); };
	row.MakeVertexBuffer = [](uint32_t) -> Ref<VertexBuffer> { return Ref<FakeVertexBuffer>::Create(); };
	// The vertex data is dropped, so tests cannot read it back from a buffer made here.
	row.MakeFilledVertexBuffer = [](const void*, uint32_t) -> Ref<VertexBuffer> { return Ref<FakeVertexBuffer>::Create(); };
	row.MakeIndexBuffer = [](const uint32_t*, uint32_t count) -> Ref<IndexBuffer> { return Ref<FakeIndexBuffer>::Create(count); };
	row.MakeUniformBuffer = [](uint32_t size, uint32_t) -> Ref<UniformBuffer> {
		FakeDeviceLog::Get().UniformBuffers++;
		return Ref<FakeUniformBuffer>::Create(size);
	};
	row.MakeStorageBuffer = [](uint32_t size, uint32_t, bool) -> Ref<StorageBuffer> { return Ref<FakeStorageBuffer>::Create(size); };
	row.MakeTextureCube = [](uint32_t size, FramebufferTextureFormat, uint32_t mips) -> Ref<TextureCube> {
		return Ref<CountingTextureCube>::Create(size, mips);
	};
	// The fixed names "Made", "Attachment" and "Environment" show which constructor a texture came
	// from; only image textures keep the name they were given.
	row.MakeTexture2D = [](uint32_t, uint32_t, const TextureSpecification&, const TextureOptions&) -> Ref<Texture2D> {
		return Ref<FakeTexture2D>::Create("Made");
	};
	row.MakeAttachmentTexture2D = [](const Ref<Framebuffer>&, uint32_t) -> Ref<Texture2D> { return Ref<FakeTexture2D>::Create("Attachment"); };
	row.MakeImageTexture2D = [](const std::string& name, const std::string&, const DecodedImage& image, const TextureSpecification&,
		const TextureOptions&) -> Ref<Texture2D> {
		FakeDeviceLog& log = FakeDeviceLog::Get();
		log.Images.push_back(image);
		// The length in bytes is width x height x bits / 8, so a 4 x 2 image at 32 bits copies 32
		// bytes. The cast comes first so that the product is worked out in size_t, and the
		// division comes last so that it acts on the total number of bits.
		log.ImagePixels.emplace_back(image.Pixels, image.Pixels + size_t(image.Width) * image.Height * image.BitsPerPixel / 8);
		return Ref<FakeTexture2D>::Create(name);
	};
	row.MakeFloatTexture2D = [](uint32_t, uint32_t, const float*, const TextureSpecification&) -> Ref<Texture2D> {
		FakeDeviceLog::Get().FloatTextures++;
		return Ref<FakeTexture2D>::Create("Environment");
	};
	// The same row serves both types, so the fixture behaves alike whichever of the two it is
	// built with.
	InstallDeviceConstructors(RendererAPIType::OpenGL, row);
	InstallDeviceConstructors(RendererAPIType::DirectX12, row);
}

// Renderer3D::Init on the fake row as api; the main command buffer records passes too.
class FakeDeviceRenderer3DTest : public ::testing::Test
{
protected:
	// A derived fixture passes DirectX12 here to run the renderer's branches for that type. The
	// choice is made before SetUp and is undone only after TearDown, so both Init and Shutdown run
	// under it.
	explicit FakeDeviceRenderer3DTest(RendererAPIType api = RendererAPIType::OpenGL) : API(api) {}
	void SetUp() override
	{
		// The row has to be in place before Init, which creates its objects through it. The data
		// is reset in between so that nothing an earlier test left there reaches Init.
		InstallFakeDevice();
		Renderer3D::GetData() = Renderer3DData();
		Renderer3D::Init();
	}
	void TearDown() override { Renderer3D::Shutdown(); }

	// Valid only between SetUp and TearDown, while the main command buffer is the one that the
	// fake row made.
	PassRecordingCommandBuffer& Commands() { return *Renderer3D::GetData().MainCommandBuffer.As<PassRecordingCommandBuffer>(); }
	// The buffer must be a FakeUniformBuffer, as those from the fake row are. The reference points
	// into the buffer, so a later upload may change what it shows.
	static const std::vector<uint8_t>& Bytes(const Ref<UniformBuffer>& buffer) { return buffer.As<FakeUniformBuffer>()->Bytes; }
	static uint32_t Uploads(const Ref<UniformBuffer>& buffer) { return buffer.As<FakeUniformBuffer>()->Uploads; }

	ScopedRendererAPI API;
};

}
