/*
 * Checks in the GL fixture when meshes and materials create, keep and drop their GPU buffers. A
 * mesh source gets buffers only for the data it has, and a material brings its uniform buffer in
 * line with Params in UploadUniforms.
 */
#include "MeshTestSupport.h"

#include "support/GLTestContext.h"

#include "Content/BuiltInMeshes.h"
#include "Content/Material.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

TEST_F(GLTest, MeshSourceBuffersCarryTheStaticAndSkinnedLayouts)
{
	Ref<MeshSource> bar = CreateSkinnedBarMeshSource();
	ASSERT_TRUE(bar->VertexBuffer && bar->IndexBuffer && bar->SkinnedVertexBuffer);
	EXPECT_EQ(bar->VertexBuffer->GetLayout().Stride, 52u);
	EXPECT_EQ(bar->SkinnedVertexBuffer->GetLayout().Stride, 76u);
	EXPECT_EQ(bar->IndexBuffer->GetCount(), 288u);

	// One influence short: stored, but no skinned buffer.
	Ref<MeshSource> plane = CreatePlaneMeshSource(1.0f);
	plane->SetSkeleton(bar->Skeleton, std::vector<BoneInfluence>(plane->Vertices.size() - 1));
	EXPECT_FALSE(plane->SkinnedVertexBuffer);
	EXPECT_EQ(plane->BoneInfluences.size(), plane->Vertices.size() - 1);

	// Without vertices and indices there is nothing to upload, so both references have to stay
	// null.
	Ref<MeshSource> empty = CreateMeshSource({}, {}, {});
	EXPECT_FALSE(empty->VertexBuffer);
	EXPECT_FALSE(empty->IndexBuffer);
}

TEST_F(GLTest, MaterialRecreatesItsBufferOnlyWhenTheSizeChanges)
{
	Ref<Material> material = Ref<Material>::Create();
	material->Params.resize(32);
	material->UploadUniforms();
	const Ref<UniformBuffer> first = material->ParamsBuffer;
	ASSERT_TRUE(first);
	// Only the content changes here and the size stays 32, so the same buffer object must be kept.
	material->Params[0] = 7;
	material->UploadUniforms();
	EXPECT_EQ(material->ParamsBuffer, first);
	material->Params.resize(64);
	material->UploadUniforms();
	EXPECT_NE(material->ParamsBuffer, first);
	EXPECT_EQ(material->ParamsBufferSize, 64u);
	material->Params.clear();
	material->UploadUniforms();
	EXPECT_FALSE(material->ParamsBuffer);
	EXPECT_EQ(material->ParamsBufferSize, 0u);
}

}
