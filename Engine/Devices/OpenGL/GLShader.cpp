/*
 * Builds a GL program from one shader file holding several stages. The constructor reads, hashes
 * and splits the source, then Build runs three steps in order: Vulkan SPIR-V with reflection,
 * OpenGL SPIR-V made from it, and the link. Steps talk through members: each leaves its words in a
 * map for the next, and m_CompileFailed makes the later ones return at once. If words from the
 * cache are refused, the constructor deletes the cached stages and builds once more from source.
 */
#include "Devices/OpenGL/GLShader.h"

#include "Core/Log.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Files/VFS.h"
#include "Core/Timer.h"

#include <epoxy/gl.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <exception>

namespace Zelvane {

namespace {
	// The two targets need separate suffixes because both SPIR-V forms of a stage are cached under
	// the same shader path. Any stage other than vertex and fragment gets the compute suffix.
	const char* CacheSuffix(uint32_t glStage, bool openGLTarget)
	{
		switch (glStage)
		{
		case GL_VERTEX_SHADER: return openGLTarget ? ".cached_opengl.vert" : ".cached_vulkan.vert";
		case GL_FRAGMENT_SHADER: return openGLTarget ? ".cached_opengl.frag" : ".cached_vulkan.frag";
		default: return openGLTarget ? ".cached_opengl.comp" : ".cached_vulkan.comp";
		}
	}

	const char* GLStageName(uint32_t glStage)
	{
		switch (glStage)
		{
		case GL_VERTEX_SHADER: return "GL_VERTEX_SHADER";
		case GL_FRAGMENT_SHADER: return "GL_FRAGMENT_SHADER";
		case GL_COMPUTE_SHADER: return "GL_COMPUTE_SHADER";
		default: return "unknown";
		}
	}

	uint32_t StageOf(uint32_t glStage)
	{
		return ShaderStageFromKey(glStage, ShaderStageKeys::OpenGL);
	}

	// GLSL for the OpenGL target: OpenGL texture units are the sampler binding minus one.
	bool CrossCompileToGlsl(const std::vector<uint32_t>& words, std::string& outGlsl, std::string& outError)
	{
		try
		{
			spirv_cross::CompilerGLSL compiler(words);
			const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
			for (const spirv_cross::Resource& sampler : resources.sampled_images)
			{
				const uint32_t binding = compiler.get_decoration(sampler.id, spv::DecorationBinding);
				// Binding 0 has no unit to lower to; binding it anyway would sample the wrong texture.
				if (binding == 0)
				{
					outError = fmt::format("sampler '{0}' is declared at binding 0, but OpenGL samples binding N at texture unit N - 1, "
						"so sampler bindings must start at 1", sampler.name);
					return false;
				}
				// A sampler declared at binding 3 comes out at texture unit 2.
				compiler.set_decoration(sampler.id, spv::DecorationBinding, binding - 1);
			}
			outGlsl = compiler.compile();
			return true;
		}
		catch (const std::exception& e)
		{
			outError = e.what();
			return false;
		}
	}
}

GLShader::GLShader(const std::string& filePath) : m_FilePath(filePath)
{
	ShaderCache::EnsureDirectory();
	ShaderCache::CheckVersion(ShaderCache::Variant::OpenGL);

	const std::string source = ReadFile(m_FilePath);
	// The text to hash starts as the source and goes through CollectShaderIncludes before hashing.
	// The one hash is handed to every cache lookup, for both SPIR-V forms.
	std::string hashText = source;
	CollectShaderIncludes(source, ShaderSourceFolder(m_FilePath), hashText, 0);
	m_SourceHash = HashShaderSource(hashText);
	const ShaderStageMap sections = SplitShaderStages(source, ShaderStageKeys::OpenGL);

	const Utils::Timer timer;
	Build(sections);
	// Runs at most once. A failure in the second build is final and is reported as an error of the
	// source.
	if (m_CacheRejected)
	{
		ZV_CORE_WARN("[Shader] {0}: the cached stages were refused; compiling from source", m_FilePath);
		for (const auto& [glStage, text] : sections)
		{
			ShaderCache::RemoveStage(ShaderCache::GetCachePath(m_FilePath, CacheSuffix(glStage, false)));
			ShaderCache::RemoveStage(ShaderCache::GetCachePath(m_FilePath, CacheSuffix(glStage, true)));
		}
		// The flags must be cleared first: with m_CompileFailed still set, the second build would
		// skip the OpenGL stages and the link.
		m_UsedCache = m_CacheRejected = m_CompileFailed = false;
		Build(sections);
	}

	ZV_WARN("Shader creation took {0} ms", timer.ElapsedMs());
	ZV_CONSOLE_WARN("Shader creation took {0} ms", timer.ElapsedMs());

	m_Name = ShaderNameFromPath(m_FilePath);
}

GLShader::~GLShader()
{
	if (m_ProgramID)
		glDeleteProgram(m_ProgramID);
}

void GLShader::Bind() const
{
	// After a failed build m_ProgramID is still 0, so this unbinds any program instead of binding
	// one.
	glUseProgram(m_ProgramID);
}

void GLShader::Unbind() const
{
	glUseProgram(0);
}

std::string GLShader::ReadFile(const std::string& path)
{
	return VFS::Get().ReadText(path);
}

// Used for errors in the source itself. It logs the error and stops the remaining build steps, but
// doesn't ask for a rebuild as RejectCachedStages does.
void GLShader::FailStage(uint32_t glStage, const std::string& error)
{
	LogShaderCompileFailure(m_FilePath, StageOf(glStage), error);
	m_CompileFailed = true;
	Compiled = false;
}

void GLShader::Build(const ShaderStageMap& sections)
{
	BuildVulkanSpirv(sections);
	BuildOpenGLSpirv();
	LinkProgram();
}

// Returns false when no stage came from the cache, which tells the caller to report the failure
// itself. When it returns true, nothing has been logged and the constructor starts again.
bool GLShader::RejectCachedStages()
{
	if (!m_UsedCache)
		return false;
	m_CacheRejected = true;
	m_CompileFailed = true;
	Compiled = false;
	return true;
}

void GLShader::BuildVulkanSpirv(const ShaderStageMap& sections)
{
	const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
	m_VulkanSpirv.clear();

	for (const auto& [glStage, text] : sections)
	{
		const uint32_t stage = StageOf(glStage);
		if (stage == 0)
		{
			FailStage(glStage, "a '#type' line names an unknown stage; the stages are vertex, fragment (or pixel) and compute");
			return;
		}

		std::string error;
		// Set only inside the callback, which runs when the stage has to be compiled. Built but
		// not compiled therefore means that the words came from the cache.
		bool compiled = false;
		const bool built = ShaderCache::LoadOrBuildStage(ShaderCache::GetCachePath(m_FilePath, CacheSuffix(glStage, false)), m_SourceHash,
			m_VulkanSpirv[glStage], [&](std::vector<uint32_t>& words) {
				compiled = true;
				ZV_CORE_INFO("[Shader] Compiling {0} ({1}, opengl)", m_FilePath, ShaderStageWord(stage));
				return compiler.Compile(text, stage, m_FilePath, words, error);
			});
		m_UsedCache |= built && !compiled;
		if (!built)
		{
			FailStage(glStage, error);
			return;
		}
	}

	// Starts empty because Build can run twice on one object. The stages then all add to the same
	// reflection, and the first one refused ends the loop.
	m_Reflection = {};
	for (const auto& [glStage, words] : m_VulkanSpirv)
	{
		if (!Reflect(glStage, words))
			return;
	}
}

bool GLShader::Reflect(uint32_t glStage, const std::vector<uint32_t>& words)
{
	ShaderStageResourceCounts counts;
	std::string error;
	if (!ReflectShaderStage(m_Reflection, StageOf(glStage), words, false, counts, error))
	{
		// Only SPIR-V read back from the cache gets here.
		if (!RejectCachedStages())
			FailStage(glStage, "reflection failed: " + error);
		return false;
	}
	ZV_TRACE("GLShader::Reflect - {0} {1}", GLStageName(glStage), m_FilePath);
	ZV_CONSOLE_TRACE("GLShader::Reflect - {0} {1}", GLStageName(glStage), m_FilePath);
	ZV_TRACE("    {0} uniform buffers", counts.UniformBuffers);
	ZV_CONSOLE_TRACE("    {0} uniform buffers", counts.UniformBuffers);
	ZV_TRACE("    {0} sampled images", counts.SampledImages);
	ZV_CONSOLE_TRACE("    {0} sampled images", counts.SampledImages);
	return true;
}

void GLShader::BuildOpenGLSpirv()
{
	// After a failure the Vulkan map may hold only some stages or refused words, so nothing is
	// built from it.
	if (m_CompileFailed)
		return;

	const ShaderCompiler compiler = ShaderCompiler::ForOpenGL();
	m_OpenGLSpirv.clear();

	for (const auto& [glStage, vulkanWords] : m_VulkanSpirv)
	{
		const uint32_t stage = StageOf(glStage);
		std::string error;
		bool compiled = false;
		const bool built = ShaderCache::LoadOrBuildStage(ShaderCache::GetCachePath(m_FilePath, CacheSuffix(glStage, true)), m_SourceHash,
			m_OpenGLSpirv[glStage], [&](std::vector<uint32_t>& words) {
				compiled = true;
				std::string glsl;
				// The second compile is skipped when the cross-compile fails, so the error text is
				// the one from the step that failed.
				return CrossCompileToGlsl(vulkanWords, glsl, error) && compiler.Compile(glsl, stage, m_FilePath, words, error);
			});
		m_UsedCache |= built && !compiled;
		if (!built)
		{
			ZV_CORE_ERROR("[Shader] {0} (GL) compile failed:\n{1}", m_FilePath, error);
			ZV_CONSOLE_ERROR("[Shader] '{0}' ({1}, GL) failed to compile:\n{2}", m_FilePath, ShaderStageWord(stage), error);
			m_CompileFailed = true;
			Compiled = false;
			return;
		}
	}
}

void GLShader::LinkProgram()
{
	if (m_CompileFailed)
		return;

	const GLuint program = glCreateProgram();
	std::vector<GLuint> shaders;
	bool specialized = true;
	// Each stage becomes a shader object from its SPIR-V. The loop stops at the first one the
	// driver refuses, and the list keeps that shader too, so the clean-up below reaches it.
	for (const auto& [glStage, words] : m_OpenGLSpirv)
	{
		const GLuint shader = glCreateShader(glStage);
		shaders.push_back(shader);
		// The length is in bytes: 100 words are passed as 400.
		glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V, words.data(), static_cast<GLsizei>(words.size() * sizeof(uint32_t)));
		// Specializing is what compiles a SPIR-V shader in GL, so the compile status means
		// something only after this call. No specialization constants are passed.
		glSpecializeShader(shader, "main", 0, nullptr, nullptr);
		GLint shaderStatus = GL_FALSE;
		glGetShaderiv(shader, GL_COMPILE_STATUS, &shaderStatus);
		if (shaderStatus != GL_TRUE)
		{
			// A module without a "main" of this stage is also flagged as GL_INVALID_VALUE; it is handled here.
			glGetError();
			specialized = false;
			break;
		}
		glAttachShader(program, shader);
	}

	// Stays false when a stage was refused, so a failed stage and a failed link take the same path
	// from here.
	GLint status = GL_FALSE;
	if (specialized)
	{
		glLinkProgram(program);
		glGetProgramiv(program, GL_LINK_STATUS, &status);
	}
	Compiled = status == GL_TRUE;
	// Cached words may simply not suit this driver, so everything made here is freed quietly and
	// the constructor tries again from source.
	if (!Compiled && RejectCachedStages())
	{
		glDeleteProgram(program);
		for (const GLuint shader : shaders)
			glDeleteShader(shader);
		return;
	}

	if (Compiled)
	{
		for (const GLuint shader : shaders)
		{
			// A linked program no longer needs its shaders. Detaching them lets the delete free
			// them now rather than together with the program.
			glDetachShader(program, shader);
			glDeleteShader(shader);
		}
		m_ProgramID = program;
		return;
	}

	GLint length = 0;
	glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
	// The reported length includes the closing null and is 0 when there is no log, so at least one
	// character is allocated. The call then overwrites the length without the null, and the resize
	// trims to it: a 20-character log reports 21 and ends up as 20.
	std::string infoLog(static_cast<size_t>(std::max(length, 1)), '\0');
	glGetProgramInfoLog(program, length, &length, infoLog.data());
	infoLog.resize(static_cast<size_t>(std::max(length, 0)));
	ZV_ERROR("Shader linking failed ({0}):\n{1}", m_FilePath, infoLog);
	ZV_CONSOLE_ERROR("Shader linking failed ({0}):\n{1}", m_FilePath, infoLog);
	glDeleteProgram(program);
	for (const GLuint shader : shaders)
		glDeleteShader(shader);
}

}
