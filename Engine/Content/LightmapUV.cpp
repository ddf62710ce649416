// Lightmap coordinates: charts grown over triangles, projected to their plane, packed on shelves.
#include "Content/LightmapUV.h"

#include "Core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace Zelvane {

namespace {
	// Chart growth: a face joins a chart while its cost stays within MaxCost. A normal seam alone
	// costs more than that, so hard edges always split charts.
	struct ChartOptions
	{
		float NormalDeviationWeight = 2.0f;
		float NormalSeamWeight = 4.0f;
		float TextureSeamWeight = 0.5f;
		float MaxCost = 2.0f;
		// Every face stays within 60 degrees of the chart's normal, so the planar projection
		// keeps each triangle's orientation and an even texel density.
		float MinNormalCosine = 0.5f;
	};

	struct PackOptions
	{
		uint32_t Padding = 2;   // texels around each chart
		bool Bilinear = true;   // one more texel so bilinear filtering stays inside the chart
		float Resolution = 1024.0f; // the atlas side the texel density aims at
		float MaxChartTexels = 4096.0f;
	};

	struct Face
	{
		glm::vec3 Normal = glm::vec3(0.0f); // unit; zero for a degenerate face
		float Area = 0.0f;
	};

	// Faces across one edge of a face, with what the shared edge means for chart growth.
	struct Neighbour
	{
		uint32_t Face;
		bool NormalSeam;
		bool TextureSeam;
	};

	struct Chart
	{
		uint32_t Submesh = 0;
		std::vector<uint32_t> Faces; // global face ids, in growth order
		glm::vec3 Normal = glm::vec3(0.0f, 0.0f, 1.0f);
		float Area = 0.0f;
		// Projection into the chart's plane, already rotated to its principal axis.
		glm::vec3 AxisU = glm::vec3(1.0f, 0.0f, 0.0f), AxisV = glm::vec3(0.0f, 1.0f, 0.0f);
		glm::vec2 Min = glm::vec2(0.0f), Max = glm::vec2(0.0f);
		uint32_t Width = 0, Height = 0; // packed rectangle in texels, padding included
		uint32_t X = 0, Y = 0;
	};

	struct SubmeshRange
	{
		uint32_t FirstVertex = 0, VertexCount = 0;
		uint32_t FirstFace = 0, FaceCount = 0;
	};

	bool SameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
	bool SameBits(const glm::vec2& a, const glm::vec2& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

	bool HasLightmapUV(const std::vector<MeshVertex>& vertices)
	{
		// NaN compares unequal, so it counts as a coordinate that is set.
		return std::any_of(vertices.begin(), vertices.end(), [](const MeshVertex& v) { return !(v.TexCoord1.x == 0.0f) || !(v.TexCoord1.y == 0.0f); });
	}

	bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

	// Checks that each submesh's vertices follow the previous ones and that its indices stay in
	// its own range; fills the ranges.
	bool CheckSubmeshes(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
		const std::vector<Submesh>& submeshes, std::vector<SubmeshRange>& ranges)
	{
		uint32_t faceCount = 0;
		for (size_t s = 0; s < submeshes.size(); s++)
		{
			const Submesh& submesh = submeshes[s];
			const uint32_t end = s + 1 < submeshes.size() ? submeshes[s + 1].BaseVertex : uint32_t(vertices.size());
			bool valid = submesh.BaseVertex <= end && end <= vertices.size() && submesh.IndexCount % 3 == 0
				&& uint64_t(submesh.BaseIndex) + submesh.IndexCount <= indices.size();
			for (uint32_t i = 0; valid && i < submesh.IndexCount; i++)
			{
				const uint32_t index = indices[size_t(submesh.BaseIndex) + i];
				valid = index >= submesh.BaseVertex && index < end && IsFinite(vertices[index].Position);
			}
			if (!valid)
			{
				ZV_CORE_WARN("[Lightmap] xatlas rejected submesh '{0}'; lightmap UVs skipped.", submesh.Name);
				return false;
			}
			ranges.push_back({ submesh.BaseVertex, end - submesh.BaseVertex, faceCount, submesh.IndexCount / 3 });
			faceCount += submesh.IndexCount / 3;
		}
		return true;
	}

	// The welded id of every vertex: vertices at the same position share one, so that faces
	// meet across split vertices (seams of the input).
	std::vector<uint32_t> WeldPositions(const std::vector<MeshVertex>& vertices)
	{
		std::vector<uint32_t> order(vertices.size());
		std::iota(order.begin(), order.end(), 0u);
		std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
			return std::memcmp(&vertices[a].Position, &vertices[b].Position, sizeof(glm::vec3)) < 0;
		});
		std::vector<uint32_t> weld(vertices.size());
		for (size_t i = 0; i < order.size(); i++)
			weld[order[i]] = (i > 0 && SameBits(vertices[order[i]].Position, vertices[order[i - 1]].Position)) ? weld[order[i - 1]] : order[i];
		return weld;
	}

	class Charter
	{
	public:
		Charter(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices, const std::vector<Submesh>& submeshes,
			const std::vector<SubmeshRange>& ranges)
			: m_Vertices(vertices), m_Ranges(ranges)
		{
			for (const Submesh& submesh : submeshes)
				m_Corners.insert(m_Corners.end(), indices.begin() + submesh.BaseIndex, indices.begin() + submesh.BaseIndex + submesh.IndexCount);
			m_Faces.resize(m_Corners.size() / 3);
			for (size_t f = 0; f < m_Faces.size(); f++)
			{
				const glm::vec3 a = Position(f, 0), b = Position(f, 1), c = Position(f, 2);
				const glm::vec3 cross = glm::cross(b - a, c - a);
				const float length = glm::length(cross);
				if (length > 0.0f && std::isfinite(length))
					m_Faces[f] = { cross / length, 0.5f * length };
			}
			BuildNeighbours();
		}

		const std::vector<uint32_t>& Corners() const { return m_Corners; }

		std::vector<Chart> Grow(const ChartOptions& options)
		{
			std::vector<Chart> charts;
			std::vector<uint32_t> chartOf(m_Faces.size(), UINT32_MAX);
			std::vector<uint32_t> queue;
			// Degenerate faces seed no chart; they join a neighbour's, or get one of their own last.
			for (int pass = 0; pass < 2; pass++)
			{
				for (uint32_t s = 0; s < m_Ranges.size(); s++)
				{
					const SubmeshRange& range = m_Ranges[s];
					for (uint32_t seed = range.FirstFace; seed < range.FirstFace + range.FaceCount; seed++)
					{
						if (chartOf[seed] != UINT32_MAX || (pass == 0 && m_Faces[seed].Area == 0.0f))
							continue;
						const uint32_t id = uint32_t(charts.size());
						Chart& chart = charts.emplace_back();
						chart.Submesh = s;
						if (m_Faces[seed].Area > 0.0f)
							chart.Normal = m_Faces[seed].Normal;
						chartOf[seed] = id;
						queue.assign(1, seed);
						for (size_t next = 0; next < queue.size(); next++)
						{
							const uint32_t face = queue[next];
							chart.Faces.push_back(face);
							chart.Area += m_Faces[face].Area;
							for (uint32_t n = m_NeighbourStart[face]; n < m_NeighbourStart[face + 1]; n++)
							{
								const Neighbour& neighbour = m_Neighbours[n];
								if (chartOf[neighbour.Face] != UINT32_MAX || !Accepts(chart, neighbour, options))
									continue;
								chartOf[neighbour.Face] = id;
								queue.push_back(neighbour.Face);
							}
						}
					}
				}
			}
			// Leftover degenerate faces came last; the emitter walks the charts submesh by submesh.
			std::stable_sort(charts.begin(), charts.end(), [](const Chart& a, const Chart& b) { return a.Submesh < b.Submesh; });
			return charts;
		}

		// Projects the chart to its plane and turns it so its longer principal axis lies along u.
		void Project(Chart& chart) const
		{
			const glm::vec3 n = chart.Normal;
			const glm::vec3 helper = std::abs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
			const glm::vec3 t = glm::normalize(glm::cross(helper, n));
			const glm::vec3 b = glm::cross(n, t);

			double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
			const double count = double(chart.Faces.size() * 3);
			for (uint32_t face : chart.Faces)
			{
				for (int k = 0; k < 3; k++)
				{
					const glm::vec3 p = Position(face, k);
					const double x = glm::dot(p, t), y = glm::dot(p, b);
					sumX += x; sumY += y; sumXX += x * x; sumYY += y * y; sumXY += x * y;
				}
			}
			const double meanX = sumX / count, meanY = sumY / count;
			const double cxx = sumXX / count - meanX * meanX, cyy = sumYY / count - meanY * meanY, cxy = sumXY / count - meanX * meanY;
			const float angle = float(0.5 * std::atan2(2.0 * cxy, cxx - cyy));
			const float c = std::cos(angle), s = std::sin(angle);
			chart.AxisU = c * t + s * b;
			chart.AxisV = -s * t + c * b;

			chart.Min = glm::vec2(std::numeric_limits<float>::max());
			chart.Max = glm::vec2(-std::numeric_limits<float>::max());
			for (uint32_t face : chart.Faces)
			{
				for (int k = 0; k < 3; k++)
				{
					const glm::vec2 uv = Planar(chart, Position(face, k));
					chart.Min = glm::min(chart.Min, uv);
					chart.Max = glm::max(chart.Max, uv);
				}
			}
			// Charts lie wide, which packs better on shelves; (u, v) -> (v, -u) keeps the winding.
			if (chart.Max.y - chart.Min.y > chart.Max.x - chart.Min.x)
			{
				const glm::vec3 u = chart.AxisU;
				chart.AxisU = chart.AxisV;
				chart.AxisV = -u;
				const glm::vec2 min = chart.Min, max = chart.Max;
				chart.Min = glm::vec2(min.y, -max.x);
				chart.Max = glm::vec2(max.y, -min.x);
			}
		}

		static glm::vec2 Planar(const Chart& chart, const glm::vec3& p) { return { glm::dot(p, chart.AxisU), glm::dot(p, chart.AxisV) }; }

		glm::vec3 Position(size_t face, int corner) const { return m_Vertices[m_Corners[face * 3 + corner]].Position; }

	private:
		bool Accepts(const Chart& chart, const Neighbour& neighbour, const ChartOptions& options) const
		{
			const Face& face = m_Faces[neighbour.Face];
			const float seams = (neighbour.NormalSeam ? options.NormalSeamWeight : 0.0f) + (neighbour.TextureSeam ? options.TextureSeamWeight : 0.0f);
			if (face.Area == 0.0f)
				return seams <= options.MaxCost;
			const float cosine = glm::dot(chart.Normal, face.Normal);
			const float cost = options.NormalDeviationWeight * (1.0f - cosine) + seams;
			return cosine >= options.MinNormalCosine && cost <= options.MaxCost;
		}

		// Faces meet where two of their corners weld to the same two positions.
		void BuildNeighbours()
		{
			const std::vector<uint32_t> weld = WeldPositions(m_Vertices);
			struct EdgeUse
			{
				uint64_t Key;
				uint32_t Face;
				uint32_t Corner;
			};
			std::vector<EdgeUse> edges;
			edges.reserve(m_Corners.size());
			for (uint32_t f = 0; f < m_Faces.size(); f++)
			{
				for (uint32_t k = 0; k < 3; k++)
				{
					const uint32_t a = weld[m_Corners[f * 3 + k]], b = weld[m_Corners[f * 3 + (k + 1) % 3]];
					if (a != b)
						edges.push_back({ (uint64_t(std::min(a, b)) << 32) | std::max(a, b), f, k });
				}
			}
			std::sort(edges.begin(), edges.end(), [](const EdgeUse& x, const EdgeUse& y) { return x.Key < y.Key || (x.Key == y.Key && x.Face < y.Face); });

			struct Link
			{
				uint32_t From;
				Neighbour To;
			};
			std::vector<Link> links;
			constexpr size_t MaxFacesOnEdge = 8; // beyond this an edge is a tangle, not a surface
			for (size_t first = 0; first < edges.size();)
			{
				size_t last = first;
				while (last < edges.size() && edges[last].Key == edges[first].Key)
					last++;
				if (last - first <= MaxFacesOnEdge)
					for (size_t i = first; i < last; i++)
						for (size_t j = first; j < last; j++)
							if (i != j && edges[i].Face != edges[j].Face)
								links.push_back({ edges[i].Face, MakeNeighbour(edges[i], edges[j], weld) });
				first = last;
			}

			m_NeighbourStart.assign(m_Faces.size() + 1, 0);
			for (const Link& link : links)
				m_NeighbourStart[link.From + 1]++;
			for (size_t f = 0; f < m_Faces.size(); f++)
				m_NeighbourStart[f + 1] += m_NeighbourStart[f];
			m_Neighbours.resize(links.size());
			std::vector<uint32_t> fill(m_NeighbourStart.begin(), m_NeighbourStart.end() - 1);
			for (const Link& link : links)
				m_Neighbours[fill[link.From]++] = link.To;
		}

		template<typename EdgeUse>
		Neighbour MakeNeighbour(const EdgeUse& from, const EdgeUse& to, const std::vector<uint32_t>& weld) const
		{
			const uint32_t a0 = m_Corners[from.Face * 3 + from.Corner], a1 = m_Corners[from.Face * 3 + (from.Corner + 1) % 3];
			uint32_t b0 = m_Corners[to.Face * 3 + to.Corner], b1 = m_Corners[to.Face * 3 + (to.Corner + 1) % 3];
			if (weld[a0] != weld[b0])
				std::swap(b0, b1);
			const MeshVertex &va0 = m_Vertices[a0], &va1 = m_Vertices[a1], &vb0 = m_Vertices[b0], &vb1 = m_Vertices[b1];
			return { to.Face, !SameBits(va0.Normal, vb0.Normal) || !SameBits(va1.Normal, vb1.Normal),
				!SameBits(va0.TexCoord, vb0.TexCoord) || !SameBits(va1.TexCoord, vb1.TexCoord) };
		}

		const std::vector<MeshVertex>& m_Vertices;
		const std::vector<SubmeshRange>& m_Ranges;
		std::vector<uint32_t> m_Corners; // absolute vertex of each face corner, submeshes in order
		std::vector<Face> m_Faces;
		std::vector<uint32_t> m_NeighbourStart;
		std::vector<Neighbour> m_Neighbours;
	};

	// Sizes the charts in texels and places them on shelves, tallest first; returns the atlas size.
	glm::uvec2 Pack(std::vector<Chart>& charts, float texelsPerUnit, const PackOptions& options)
	{
		const uint32_t border = 2 * options.Padding + (options.Bilinear ? 1 : 0);
		uint64_t area = 0;
		uint32_t widest = 0;
		for (Chart& chart : charts)
		{
			const glm::vec2 extent = (chart.Max - chart.Min) * texelsPerUnit;
			chart.Width = uint32_t(std::ceil(extent.x)) + 1 + border;
			chart.Height = uint32_t(std::ceil(extent.y)) + 1 + border;
			area += uint64_t(chart.Width) * chart.Height;
			widest = std::max(widest, chart.Width);
		}
		const uint32_t width = std::max(widest, uint32_t(std::ceil(std::sqrt(double(area)) * 1.05)));

		std::vector<uint32_t> order(charts.size());
		std::iota(order.begin(), order.end(), 0u);
		std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return charts[a].Height > charts[b].Height; });
		uint32_t x = 0, y = 0, shelf = 0;
		for (uint32_t id : order)
		{
			Chart& chart = charts[id];
			if (x + chart.Width > width)
			{
				y += shelf;
				x = 0;
				shelf = 0;
			}
			chart.X = x;
			chart.Y = y;
			x += chart.Width;
			shelf = std::max(shelf, chart.Height);
		}
		return { width, y + shelf };
	}
}

bool GenerateLightmapUVs(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices, std::vector<Submesh>& submeshes,
	std::vector<uint32_t>* outSourceVertex)
{
	if (vertices.empty() || indices.empty() || submeshes.empty() || HasLightmapUV(vertices))
		return false;
	std::vector<SubmeshRange> ranges;
	if (!CheckSubmeshes(vertices, indices, submeshes, ranges))
		return false;

	const ChartOptions chartOptions;
	const PackOptions packOptions;
	Charter charter(vertices, indices, submeshes, ranges);
	std::vector<Chart> charts = charter.Grow(chartOptions);
	float totalArea = 0.0f, longest = 0.0f;
	bool finite = true;
	for (Chart& chart : charts)
	{
		charter.Project(chart);
		totalArea += chart.Area;
		const glm::vec2 extent = chart.Max - chart.Min;
		finite = finite && std::isfinite(extent.x) && std::isfinite(extent.y);
		longest = std::max({ longest, extent.x, extent.y });
	}
	// Coordinates near the float range overflow in the projection; no atlas can be sized then.
	if (charts.empty() || !finite || !std::isfinite(totalArea))
	{
		ZV_CORE_WARN("[Lightmap] xatlas produced no usable atlas; lightmap UVs skipped.");
		return false;
	}
	float texelsPerUnit = totalArea > 0.0f ? packOptions.Resolution / std::sqrt(totalArea) : 1.0f;
	if (longest > 0.0f)
		texelsPerUnit = std::min(texelsPerUnit, packOptions.MaxChartTexels / longest);
	const glm::uvec2 size = Pack(charts, texelsPerUnit, packOptions);

	// Re-emit per submesh, chart by chart: a vertex gets one copy per chart that uses it.
	const std::vector<uint32_t>& corners = charter.Corners();
	std::vector<MeshVertex> newVertices;
	std::vector<uint32_t> newIndices, sourceVertex, faceCorners(corners.size());
	newVertices.reserve(vertices.size());
	newIndices.reserve(indices.size());
	sourceVertex.reserve(vertices.size());
	std::vector<uint32_t> stamp(vertices.size(), UINT32_MAX), emitted(vertices.size());
	const float inset = float(packOptions.Padding) + (packOptions.Bilinear ? 0.5f : 0.0f);
	size_t nextChart = 0;
	for (uint32_t s = 0; s < submeshes.size(); s++)
	{
		Submesh& submesh = submeshes[s];
		const uint32_t baseVertex = uint32_t(newVertices.size());
		for (; nextChart < charts.size() && charts[nextChart].Submesh == s; nextChart++)
		{
			const Chart& chart = charts[nextChart];
			for (uint32_t face : chart.Faces)
			{
				for (int k = 0; k < 3; k++)
				{
					const uint32_t input = corners[face * 3 + k];
					if (stamp[input] != nextChart)
					{
						stamp[input] = uint32_t(nextChart);
						emitted[input] = uint32_t(newVertices.size());
						const glm::vec2 texel = glm::vec2(chart.X, chart.Y) + inset + (Charter::Planar(chart, vertices[input].Position) - chart.Min) * texelsPerUnit;
						MeshVertex vertex = vertices[input];
						vertex.TexCoord1 = glm::clamp(texel / glm::vec2(size), glm::vec2(0.0f), glm::vec2(1.0f));
						newVertices.push_back(vertex);
						sourceVertex.push_back(input);
					}
					faceCorners[face * 3 + k] = emitted[input];
				}
			}
		}
		submesh.BaseVertex = baseVertex;
		submesh.BaseIndex = uint32_t(newIndices.size());
		const SubmeshRange& range = ranges[s];
		newIndices.insert(newIndices.end(), faceCorners.begin() + size_t(range.FirstFace) * 3, faceCorners.begin() + size_t(range.FirstFace + range.FaceCount) * 3);
		submesh.IndexCount = range.FaceCount * 3;
	}

	ZV_CORE_INFO("[Lightmap] xatlas: {0} charts in a {1}x{2} layout ({3} -> {4} vertices).", charts.size(), size.x, size.y, vertices.size(), newVertices.size());
	vertices = std::move(newVertices);
	indices = std::move(newIndices);
	if (outSourceVertex)
		*outSourceVertex = std::move(sourceVertex);
	return true;
}

}
