// Every model file of Debian's assimp-testmodels package through the engine's import, each read in
// a child process with a time and memory limit. scripts/install-deps.sh installs the package.
#include "support/LogCapture.h"

#include "Content/Animation.h"
#include "Content/Mesh.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/MeshImporter.h"
#include "Content/SkeletonPose.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;

	const fs::path CorpusFolder = "/usr/share/assimp/models";
	constexpr rlim_t MemoryLimit = rlim_t(2) << 30; // address space on top of what the child starts with
	// The CPU limit stops a read that spins. The longer wall limit stops one that sleeps or
	// blocks, which uses no CPU time and would never reach the first.
	constexpr rlim_t CpuSeconds = 20;
	constexpr auto WallLimit = std::chrono::seconds(40);

	// Images, buffers, texts, materials and shaders that sit beside the models.
	bool IsModelFile(const fs::path& path)
	{
		// Whatever is not listed counts as a model, so an unfamiliar extension gets tried instead
		// of being dropped unseen. Extensions are compared in lower case, with their dot.
		static const std::set<std::string> others = { ".png", ".jpg", ".jpeg", ".bmp", ".tga", ".dds", ".bin", ".txt", ".md", ".mtl",
			".material", ".glsl", ".vert", ".frag" };
		std::string extension = path.extension().string();
		std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
		const std::string name = path.filename().string();
		return !others.contains(extension) && name != "LICENSE" && name != "README";
	}

	std::vector<fs::path> CorpusFiles()
	{
		std::vector<fs::path> files;
		for (const auto& entry : fs::recursive_directory_iterator(CorpusFolder))
			if (entry.is_regular_file() && IsModelFile(entry.path()))
				files.push_back(entry.path());
		// The directory walk has no defined order; sorting keeps the jobs and the printed refusals
		// in the same order from run to run.
		std::sort(files.begin(), files.end());
		return files;
	}

	// One way of reading a file. The name is also the key in the file of expected counts, whose
	// lines are split at blanks, so it must hold none. With Clips set, the settings go unused.
	struct ImportPath
	{
		const char* Name;
		MeshImportSettings Settings;
		bool Clips = false; // the animation importer's read instead
	};
	// Jobs point into this array, so it has to outlive them. A new entry also needs a line in the
	// expected counts, or the corpus test fails.
	const ImportPath ImportPaths[] = {
		{ "flattened", { 1.0f, false, true } },
		{ "hierarchy", { 1.0f, true, true } },
		{ "unbaked", { 1.0f, false, false } },
		{ "clips", {}, true },
	};

	bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

	// What is wrong with an imported source, empty when nothing is.
	std::string Inconsistency(const MeshSource& source)
	{
		for (const MeshVertex& vertex : source.Vertices)
			if (!Finite(vertex.Position))
				return "a vertex position is not finite";
		// A source without vertices has nothing to bound, so its bounds are not looked at.
		if (!source.Vertices.empty() && !(Finite(source.BoundsMin) && Finite(source.BoundsMax)))
			return "the bounds are not finite";
		for (uint32_t index : source.Indices)
			if (index >= source.Vertices.size())
				return "an index is past the vertices";
		// The sum is made in 64 bits: in 32 bits a base of 4294967295 plus a count of 3 would wrap
		// to 2 and pass.
		for (const Submesh& submesh : source.Submeshes)
			if (uint64_t(submesh.BaseIndex) + submesh.IndexCount > source.Indices.size())
				return "a submesh runs past the indices";
		// A slot of -1 is unused and has to pass. The cast keeps the comparison signed; against an
		// unsigned size, -1 would turn into a huge number and be reported.
		for (const BoneInfluence& influence : source.BoneInfluences)
			for (int32_t id : influence.BoneIDs)
				if (id >= int32_t(source.Skeleton.Bones.size()))
					return "a bone id is past the skeleton";
		return {};
	}

	// Runs in the child: one line, "imported", "refused\t<reason>" or "bad\t<what>".
	std::string ImportOutcome(const fs::path& file, const ImportPath& path)
	{
		Log::GetCoreLogger()->sinks().clear(); // the child's messages reach the parent only in its outcome
		LogCapture log(Log::GetCoreLogger());
		try
		{
			if (path.Clips)
			{
				// An empty list is no outcome yet: control leaves the try block and looks for the
				// logged reason, as it does when the mesh import gives null.
				if (!ImportAnimationClips(file).empty())
					return "imported";
			}
			else if (const Ref<MeshSource> source = ImportMesh(file, path.Settings))
			{
				const std::string wrong = Inconsistency(*source);
				return wrong.empty() ? "imported" : "bad\t" + wrong;
			}
		}
		catch (const std::bad_alloc&)
		{
			// The child's address space is limited, so a file that asks for too much ends here as
			// a failure of its own, not as a refusal.
			return "bad\tout of memory";
		}
		// A file without clips is told with a warning.
		std::string reason;
		// Each match overwrites the one before, so the last message of an importer is the reason
		// reported. Messages without these prefixes do not count as a reason.
		for (const LogCapture::Message& message : log.Messages())
			if (message.Level >= spdlog::level::warn && (message.Text.starts_with("MeshImporter: ") || message.Text.starts_with("AnimationImporter: ")))
				reason = message.Text;
		// From here on the file gave nothing. That is accepted as a refusal only with a message
		// that says why; silence or a prefix with nothing after it is bad.
		if (reason.empty())
			return "bad\trefused without an error";
		if (reason.ends_with(": ") || reason.ends_with(":"))
			return "bad\trefused with an empty reason: " + reason;
		// An allocation failure may be caught further down and arrive as text; it counts as
		// running out of memory all the same.
		if (reason.find("bad_alloc") != std::string::npos)
			return "bad\tout of memory: " + reason;
		// The outcome is a single line, so line breaks within a reason become blanks.
		std::replace(reason.begin(), reason.end(), '\n', ' ');
		return "refused\t" + reason;
	}

	// The address space the process holds now: the sanitizers reserve terabytes for their shadow
	// at start, so the limit is counted from here.
	rlim_t AddressSpaceInUse()
	{
		// The kernel writes the line as "VmSize:", blanks, a number and "kB". The label is 7
		// characters long, stoull skips the blanks and stops at the unit, and 1024 turns the value
		// into bytes. Without such a line the result is 0.
		std::ifstream status("/proc/self/status");
		std::string line;
		while (std::getline(status, line))
			if (line.starts_with("VmSize:"))
				return rlim_t(std::stoull(line.substr(7))) * 1024;
		return 0;
	}

	// A running import as the parent sees it. A Pid of -1 means that none was started. Job is the
	// place in the outcomes, needed because children end in any order. Copies share the pipe's
	// descriptor, which no destructor closes; Finish does that once.
	struct Child
	{
		pid_t Pid = -1;
		int Pipe = -1;
		size_t Job = 0;
		std::chrono::steady_clock::time_point Started;
		std::string Output;
	};

	// Forks a process that reads one file, writes one line to the pipe and ends. A crash or a
	// runaway read thus costs a single outcome and not the test run. The parent gets back at once
	// with the read end.
	Child StartChild(const fs::path& file, const ImportPath& path, size_t job)
	{
		int fds[2];
		if (pipe(fds) != 0)
			return {};
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(fds[0]);
			// Measured in the child, just before its limits are set and the import begins.
			const rlim_t space = AddressSpaceInUse() + MemoryLimit;
			const rlimit memory{ space, space };
			const rlimit cpu{ CpuSeconds, CpuSeconds };
			const rlimit core{ 0, 0 };
			setrlimit(RLIMIT_AS, &memory);
			setrlimit(RLIMIT_CPU, &cpu);
			// Crashes are an expected outcome here, and none of them should leave a core file.
			setrlimit(RLIMIT_CORE, &core);
			// The parent reads after the child has ended, so the line must fit into the pipe's
			// buffer or the write would block. At most 401 bytes do.
			const std::string line = ImportOutcome(file, path).substr(0, 400) + "\n";
			[[maybe_unused]] ssize_t written = write(fds[1], line.data(), line.size());
			// _exit skips the exit handlers and the buffered output copied from the parent, which
			// would otherwise be printed twice, and keeps the child from going on with the
			// parent's tests.
			_exit(0);
		}
		// The parent has to give up its write end, or the read in Finish would never see the end
		// of the data. Closing it before the next fork also keeps later children from inheriting
		// it.
		close(fds[1]);
		if (pid < 0)
		{
			close(fds[0]);
			return {};
		}
		return Child{ pid, fds[0], job, std::chrono::steady_clock::now(), {} };
	}

	// The outcome of a child that has ended: its line, or why it gave none.
	std::string Finish(Child& child, int status)
	{
		char buffer[512];
		ssize_t got;
		// The child is gone and its write end closed, so this loop takes what is left in the pipe
		// and ends at 0.
		while ((got = read(child.Pipe, buffer, sizeof(buffer))) > 0)
			child.Output.append(buffer, size_t(got));
		close(child.Pipe);
		// The signal is looked at before the output, so a child that was killed is bad even if it
		// had written its line.
		if (WIFSIGNALED(status))
		{
			const int signal = WTERMSIG(status);
			// SIGXCPU comes from the CPU limit. SIGKILL comes from the wall limit in RunAll, or
			// from the CPU limit as well, whose hard and soft values are equal.
			if (signal == SIGXCPU || signal == SIGKILL)
				return "bad\tover the time limit";
			return "bad\tended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
		}
		// Leaving without a line is bad even with status 0, because the parent then knows nothing
		// about the file.
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || child.Output.empty())
			return "bad\tended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " and no outcome";
		if (child.Output.back() == '\n')
			child.Output.pop_back();
		return child.Output;
	}

	struct Job
	{
		fs::path File;
		const ImportPath* Path;
	};

	// Every job's outcome, children run side by side, one per core.
	std::vector<std::string> RunAll(const std::vector<Job>& jobs)
	{
		// Sized up front and filled by job number, so outcomes[j] belongs to jobs[j] whatever
		// order the children end in.
		std::vector<std::string> outcomes(jobs.size());
		// hardware_concurrency may return 0 when the number is unknown. A width of 0 would start
		// no child, and the loop below would never end.
		const size_t width = std::max(1u, std::thread::hardware_concurrency());
		std::vector<Child> running;
		size_t next = 0;
		while (next < jobs.size() || !running.empty())
		{
			while (next < jobs.size() && running.size() < width)
			{
				Child child = StartChild(jobs[next].File, *jobs[next].Path, next);
				// A child that cannot be started uses up its job with a bad outcome; it is not
				// tried again.
				if (child.Pid < 0)
					outcomes[next] = "bad\tcould not start a child";
				else
					running.push_back(child);
				next++;
			}
			bool ended = false;
			for (auto child = running.begin(); child != running.end();)
			{
				int status = 0;
				// WNOHANG makes waitpid return 0 for a child that still runs, so one slow file
				// does not hold up the others.
				if (waitpid(child->Pid, &status, WNOHANG) == child->Pid)
				{
					outcomes[child->Job] = Finish(*child, status);
					// erase returns the next child, so the step at the end of the loop must be
					// skipped or one would be passed over.
					child = running.erase(child);
					ended = true;
					continue;
				}
				// The child has not been reaped yet, so its process id cannot have gone to another
				// process.
				if (std::chrono::steady_clock::now() - child->Started > WallLimit)
					kill(child->Pid, SIGKILL); // reaped as over the time limit on a later pass
				++child;
			}
			// The pause applies when a pass found nothing to reap; after an end the loop turns at
			// once to fill the free place.
			if (!ended)
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return outcomes;
	}

	// "path imported refused" lines, beside this file.
	std::map<std::string, std::pair<int, int>> ExpectedCounts()
	{
		std::map<std::string, std::pair<int, int>> counts;
		std::ifstream file(fs::path(ZELVANE_CORPUS_COUNTS));
		std::string line;
		while (std::getline(file, line))
		{
			if (line.empty() || line[0] == '#')
				continue;
			std::istringstream words(line);
			std::string path;
			// A number missing at the end of a line stays at -1, which no real count equals, so
			// the comparison fails. A file that cannot be opened gives an empty map, and the test
			// then reports the missing names.
			int imported = -1, refused = -1;
			words >> path >> imported >> refused;
			counts[path] = { imported, refused };
		}
		return counts;
	}

	// A missing corpus is a failure and not a skip. A fatal failure in SetUp keeps the test body
	// from running, so the folder exists wherever a test reads from it.
	class ModelCorpusTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			if (!fs::is_directory(CorpusFolder))
				FAIL() << CorpusFolder << " is missing: install the package assimp-testmodels (bash scripts/install-deps.sh)";
		}
	};
}

TEST_F(ModelCorpusTest, EveryFileImportsOrIsRefusedWithItsReasonOnEveryPath)
{
	const std::vector<fs::path> files = CorpusFiles();
	// An installation with few files would otherwise show up merely as changed counts.
	ASSERT_GT(files.size(), 400u);
	std::vector<Job> jobs;
	for (const ImportPath& path : ImportPaths)
		for (const fs::path& file : files)
			jobs.push_back(Job{ file, &path });
	const std::vector<std::string> outcomes = RunAll(jobs);

	std::map<std::string, std::pair<int, int>> counts;
	std::string refusals;
	for (size_t j = 0; j < jobs.size(); j++)
	{
		const std::string& outcome = outcomes[j];
		const std::string where = std::string(jobs[j].Path->Name) + " " + fs::relative(jobs[j].File, CorpusFolder).string();
		// The cuts below match the prefixes: "bad" and a tab are 4 characters, "refused" and a tab
		// are 8.
		if (outcome.starts_with("bad\t"))
			ADD_FAILURE() << where << ": " << outcome.substr(4);
		else if (outcome == "imported")
			counts[jobs[j].Path->Name].first++;
		else
		{
			counts[jobs[j].Path->Name].second++;
			refusals += where + ": " + outcome.substr(8) + "\n";
		}
	}
	const auto expected = ExpectedCounts();
	bool changed = false;
	for (const ImportPath& path : ImportPaths)
	{
		// Checked first, because at() throws on a name that the map does not hold.
		ASSERT_TRUE(expected.contains(path.Name)) << "no expected counts for " << path.Name << " in " << ZELVANE_CORPUS_COUNTS;
		// A bad outcome goes into neither number. If one file turns from imported to bad, its own
		// failure is reported and the imported count drops by one here as well.
		EXPECT_EQ(counts[path.Name], expected.at(path.Name)) << path.Name << ": (imported, refused) changed";
		changed |= counts[path.Name] != expected.at(path.Name);
	}
	// Counts alone do not tell which file changed, so the reasons are printed, but just when there
	// is a difference to look for.
	if (changed)
		std::cout << "The refusals:\n" << refusals;
}

namespace {
	// The flattened read as Assimp's own pre-transform step gives it, on files where that step works.
	Ref<MeshSource> FlattenedByAssimp(const fs::path& file)
	{
		// The importer owns the scene and frees it on return, so the mesh source is built before
		// this function ends.
		Assimp::Importer importer;
		// Properties have to be set before ReadFile, which looks them up. Without preserved pivots
		// Assimp folds FBX pivots into the nodes rather than adding helper nodes.
		importer.SetPropertyFloat(AI_CONFIG_GLOBAL_SCALE_FACTOR_KEY, 1.0f);
		importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
		const aiScene* scene = importer.ReadFile(file.string(), 0x800094B);
		return scene ? BuildStaticMesh(*scene) : nullptr;
	}

	// The source's vertex positions as the skinned draw puts them with these skinning matrices.
	std::pair<glm::vec3, glm::vec3> SkinnedBounds(const MeshSource& source, const std::vector<glm::mat4>& skinning)
	{
		// Starting from the infinities lets the first vertex set both corners. A source without
		// vertices gives them back unchanged, low above high.
		glm::vec3 low(INFINITY), high(-INFINITY);
		for (size_t v = 0; v < source.Vertices.size(); v++)
		{
			const BoneInfluence& influence = source.BoneInfluences[v];
			// The sum starts from a zero matrix, since the identity would add an unskinned share
			// of the position.
			glm::mat4 skin(0.0f);
			float total = 0.0f;
			for (int slot = 0; slot < 4; slot++)
				if (influence.BoneIDs[slot] >= 0)
				{
					skin += skinning[size_t(influence.BoneIDs[slot])] * influence.Weights[slot];
					total += influence.Weights[slot];
				}
			// Dividing by the total evens out weights that do not sum to 1: with 0.5 and 0.25 the
			// sum is divided by 0.75. A vertex without weight stays where it is, which also avoids
			// dividing by zero.
			const glm::vec3 position = total > 0.0f ? glm::vec3(skin * glm::vec4(source.Vertices[v].Position, 1.0f)) / total : source.Vertices[v].Position;
			low = glm::min(low, position);
			high = glm::max(high, position);
		}
		return { low, high };
	}

	// Skinning matrices of the model at rest: the local bind transforms are chained into model
	// space, then combined with what the skeleton holds for each bone.
	std::vector<glm::mat4> BindSkinning(const Skeleton& skeleton)
	{
		Pose local, model;
		for (const Bone& bone : skeleton.Bones)
			local.push_back(bone.LocalBindTransform);
		ComputeModelTransforms(skeleton, local, model);
		std::vector<glm::mat4> skinning;
		skeleton.ComputeSkinningMatrices(model, skinning);
		return skinning;
	}

	// The larger of the two corner shifts, so it is small only when both corners agree.
	float Distance(const std::pair<glm::vec3, glm::vec3>& a, const std::pair<glm::vec3, glm::vec3>& b)
	{
		return std::max(glm::length(a.first - b.first), glm::length(a.second - b.second));
	}
}

TEST_F(ModelCorpusTest, TheEnginesBakeGivesWhatAssimpsPreTransformGives)
{
	for (const char* name : { "OBJ/spider.obj", "Collada/duck.dae", "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
			 "FBX/cubes_with_names.fbx", "OBJ/cube_with_vertexcolors.obj" })
	{
		SCOPED_TRACE(name);
		const Ref<MeshSource> reference = FlattenedByAssimp(CorpusFolder / name);
		const Ref<MeshSource> baked = ImportMesh(CorpusFolder / name, MeshImportSettings());
		ASSERT_TRUE(reference && baked);
		// Equal numbers are asserted before the loop, which indexes both lists with the same s;
		// the vertices below are handled the same way.
		ASSERT_EQ(baked->Submeshes.size(), reference->Submeshes.size());
		for (size_t s = 0; s < reference->Submeshes.size(); s++)
		{
			const Submesh& a = baked->Submeshes[s];
			const Submesh& b = reference->Submeshes[s];
			EXPECT_EQ(std::tie(a.Name, a.MaterialIndex, a.BaseVertex, a.BaseIndex, a.IndexCount),
				std::tie(b.Name, b.MaterialIndex, b.BaseVertex, b.BaseIndex, b.IndexCount))
				<< "submesh " << s;
		}
		ASSERT_EQ(baked->Vertices.size(), reference->Vertices.size());
		// Differences are added up and checked once, so a broken bake gives one message with a
		// number and not thousands. The comparison is exact, with no tolerance.
		size_t differing = 0;
		for (size_t v = 0; v < reference->Vertices.size(); v++)
			differing += baked->Vertices[v].Position != reference->Vertices[v].Position || baked->Vertices[v].Normal != reference->Vertices[v].Normal;
		EXPECT_EQ(differing, 0u) << "vertices whose position or normal differ";
		EXPECT_EQ(baked->Indices, reference->Indices);
	}
}

// Node animation of rigid parts: the bind pose shows the parts where the flattened read puts them,
// and two clip times pose them apart. The morph cube's clip drives only morph weights, which the
// engine does not import, so only its extent is checked.
TEST_F(ModelCorpusTest, RigidAnimatedModelsShowAtTheFlattenedExtentAndMoveWithTheirClips)
{
	struct Case
	{
		const char* Name;
		bool Moves;
	};
	for (const Case& c : { Case{ "Collada/anims_with_full_rotations_between_keys.DAE", true },
			 Case{ "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", false }, Case{ "LWS/move_xz_linear.lws", true } })
	{
		SCOPED_TRACE(c.Name);
		const fs::path file = CorpusFolder / c.Name;
		const Ref<MeshSource> flattened = FlattenedByAssimp(file);
		const Ref<MeshSource> animated = ImportMesh(file, MeshImportSettings());
		ASSERT_TRUE(flattened && animated);
		ASSERT_FALSE(animated->Animations.empty());
		// SkinnedBounds reads one influence per vertex, so the sizes have to match before it is
		// called.
		ASSERT_EQ(animated->BoneInfluences.size(), animated->Vertices.size());
		const std::pair<glm::vec3, glm::vec3> extent = { flattened->BoundsMin, flattened->BoundsMax };
		// The diagonal sets the scale for both tolerances, as the files use different units. For a
		// diagonal of 200 the bind pose may be off by 0.02, and the clip has to move a corner by
		// more than 2.
		const float size = glm::length(extent.second - extent.first);
		EXPECT_LT(Distance(SkinnedBounds(*animated, BindSkinning(animated->Skeleton)), extent), 1e-4f * size);
		if (!c.Moves)
			continue;

		const Animation& clip = *animated->Animations[0];
		// Clips are timed in ticks and sampled in seconds: 50 ticks at 25 per second last 2
		// seconds, so the later sample is taken at 1 second.
		const float seconds = clip.Duration / clip.TicksPerSecond;
		std::vector<glm::mat4> early, late;
		clip.SampleModelTransforms(animated->Skeleton, nullptr, 0.0f, false, early);
		clip.SampleModelTransforms(animated->Skeleton, nullptr, seconds * 0.5f, false, late);
		const auto first = SkinnedBounds(*animated, early);
		const auto second = SkinnedBounds(*animated, late);
		// Checked on its own, because an infinite corner would pass the distance check that
		// follows.
		EXPECT_TRUE(Finite(first.first) && Finite(first.second) && Finite(second.first) && Finite(second.second));
		EXPECT_GT(Distance(first, second), 0.01f * size) << "the parts stay where they are";
	}
}

}
