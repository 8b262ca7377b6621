// The Poly interface on a poly mesh of about 100,000 quads (a flat grid):
//   - GetIntersections: 10,000 rays straight down at random points over a
//     box one and a half times the grid's size (about 56 % miss), through
//     the ray scene (useEmbree) against the host path (a one-way test of
//     every face per ray). The ray scene casts all 10,000 rays per sample;
//     the host path casts 100 rays per sample (spread evenly over the set),
//     as its rays per second are steady across the set. Every ray the host
//     path casts is checked against the scene's answer (same face, same
//     point); hits are counted against the grid's own bounds.
//   - queries over the whole mesh: GetSortedFaceBorder, GetFaceBorder,
//     GetFaceClusters and GetFaceEdges of every face, each checked against
//     the grid's topology (a border of 2 (columns + rows) edges, one
//     cluster, every edge).
// Each figure is the median and the worst of its samples. Bars: the ray
// scene casts at least 50 times as many rays per second as the host path;
// each query takes under 100 ms (median). The program exits non-zero when
// a figure misses its bar or an answer is wrong.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "interfaces.h"
#include "ipoly.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace pt = platform::test;

constexpr int kColumns = 316;
constexpr int kRows = 317;
constexpr float kSize = 100.0f;
constexpr int kRays = 10000;
constexpr int kHostRaysPerSample = 100;
constexpr int kSceneSamples = 11;
constexpr int kHostSamples = 5;
constexpr int kQuerySamples = 11;
constexpr double kRatioBar = 50.0;
constexpr double kQueryBarMs = 100.0;

struct Figure {
    double median;
    double worst;
};

Figure Summarise(std::vector<double> samples, bool higherIsBetter)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    return {median, higherIsBetter ? samples.front() : samples.back()};
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

IPoly& Poly()
{
    Valdrune::PublishInterfaces();
    return *dynamic_cast<IPoly*>(platform::FindPublishedInterface(L"Poly"));
}

struct Cast {
    int hits = 0;
    std::vector<int> faces;
    std::vector<Point3> points;
};

Cast CastRays(ReferenceTarget* poly, Tab<Ray>& rays, BOOL embree)
{
    Tab<Point3*> positions;
    Tab<int> faces;
    Cast cast;
    cast.hits = Poly().GetIntersections(poly, &rays, &positions, &faces, embree, nullptr);
    for (int k = 0; k < faces.Count(); ++k) {
        cast.faces.push_back(faces[k]);
        cast.points.push_back(positions[k] ? *positions[k] : Point3());
        delete positions[k];
    }
    return cast;
}

} // namespace

int main()
{
    bool ok = true;
    pt::ResetScene();
    MNMesh grid = MakePlanePoly(kSize, kColumns, kRows);
    Object* poly = pt::NewEditablePoly(grid);
    MNMesh* mesh = pt::MeshOf(poly);
    const int faceCount = mesh->FaceCount();
    Box3 bounds(mesh->V(0).p, mesh->V(0).p);
    for (int v = 0; v < mesh->VertexCount(); ++v) {
        const Point3& p = mesh->V(v).p;
        bounds.pmin = Point3(std::min(bounds.pmin.x, p.x), std::min(bounds.pmin.y, p.y), std::min(bounds.pmin.z, p.z));
        bounds.pmax = Point3(std::max(bounds.pmax.x, p.x), std::max(bounds.pmax.y, p.y), std::max(bounds.pmax.z, p.z));
    }
    std::printf("poly mesh: %d faces, %d edges, %d vertices\n", faceCount, mesh->EdgeCount(), mesh->VertexCount());

    // ---- rays ----
    std::mt19937 random(7);
    const Point3 centre = (bounds.pmin + bounds.pmax) / 2.0f;
    const Point3 half = (bounds.pmax - bounds.pmin) * 0.75f;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Tab<Ray> rays;
    int inside = 0;
    for (int k = 0; k < kRays; ++k) {
        Ray ray{Point3(centre.x + half.x * unit(random), centre.y + half.y * unit(random), 10.0f), Point3(0, 0, -1)};
        // Clear of the grid's edges by a margin, so that both paths agree
        // on which rays hit without ties at a border.
        const float margin = 1e-3f;
        if (ray.p.x > bounds.pmin.x + margin && ray.p.x < bounds.pmax.x - margin && ray.p.y > bounds.pmin.y + margin &&
            ray.p.y < bounds.pmax.y - margin)
            ++inside;
        rays.Append(1, &ray);
    }
    std::vector<double> sceneRate;
    Cast scene;
    for (int s = 0; s < kSceneSamples; ++s) {
        const auto start = Clock::now();
        scene = CastRays(poly, rays, TRUE);
        sceneRate.push_back(kRays / Seconds(start));
    }
    if (scene.hits < inside - 5 || scene.hits > inside + 5) {
        std::printf("FAIL: the ray scene hit %d rays, %d fall on the grid\n", scene.hits, inside);
        ok = false;
    }
    std::vector<double> hostRate;
    int checked = 0;
    for (int s = 0; s < kHostSamples; ++s) {
        Tab<Ray> some;
        std::vector<int> which;
        for (int k = 0; k < kHostRaysPerSample; ++k) {
            const int index = (s + k * kHostSamples) * (kRays / (kHostRaysPerSample * kHostSamples));
            which.push_back(index);
            some.Append(1, &rays[index]);
        }
        const auto start = Clock::now();
        const Cast host = CastRays(poly, some, FALSE);
        hostRate.push_back(kHostRaysPerSample / Seconds(start));
        for (int k = 0; k < kHostRaysPerSample; ++k) {
            const int index = which[static_cast<std::size_t>(k)];
            const Point3 d = host.points[static_cast<std::size_t>(k)] - scene.points[static_cast<std::size_t>(index)];
            if (host.faces[static_cast<std::size_t>(k)] != scene.faces[static_cast<std::size_t>(index)] ||
                std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 1e-3f) {
                std::printf("FAIL: ray %d: host face %d, scene face %d\n", index, host.faces[static_cast<std::size_t>(k)],
                            scene.faces[static_cast<std::size_t>(index)]);
                ok = false;
            }
            ++checked;
        }
    }
    const Figure sceneFig = Summarise(sceneRate, true);
    const Figure hostFig = Summarise(hostRate, true);
    const double ratio = sceneFig.median / hostFig.median;
    std::printf("GetIntersections, ray scene: %.0f rays/s median, %.0f worst (%d rays a sample, %d hits)\n",
                sceneFig.median, sceneFig.worst, kRays, scene.hits);
    std::printf("GetIntersections, host path: %.0f rays/s median, %.0f worst (%d rays a sample, %d checked)\n",
                hostFig.median, hostFig.worst, kHostRaysPerSample, checked);
    std::printf("ratio %.1f (bar %.0f)%s\n", ratio, kRatioBar, ratio >= kRatioBar ? "" : "  MISSED");
    ok = ok && ratio >= kRatioBar;

    // ---- whole-mesh queries ----
    BitArray all(faceCount);
    all.SetAll();
    const int borderEdges = 2 * (kColumns + kRows);
    struct Query {
        const char* name;
        std::function<bool()> run; // true when the answer is right
    };
    const Query queries[] = {
        {"GetSortedFaceBorder",
         [&] {
             Tab<int> verts;
             auto edges = Poly().GetSortedFaceBorder(poly, &all, &verts);
             return edges && edges->Count() == borderEdges && verts.Count() == borderEdges;
         }},
        {"GetFaceBorder",
         [&] {
             auto border = Poly().GetFaceBorder(poly, &all);
             return border && border->NumberSet() == borderEdges;
         }},
        {"GetFaceClusters",
         [&] {
             auto clusters = Poly().GetFaceClusters(poly, &all);
             const bool right = clusters && clusters->Count() == 1 && (*clusters)[0]->NumberSet() == faceCount;
             if (clusters) {
                 for (int k = 0; k < clusters->Count(); ++k)
                     delete (*clusters)[k];
             }
             return right;
         }},
        {"GetFaceEdges",
         [&] {
             auto edges = Poly().GetFaceEdges(poly, &all);
             return edges && edges->NumberSet() == mesh->EdgeCount();
         }},
    };
    for (const Query& query : queries) {
        std::vector<double> ms;
        bool right = true;
        for (int s = 0; s < kQuerySamples; ++s) {
            const auto start = Clock::now();
            right = query.run() && right;
            ms.push_back(Seconds(start) * 1000.0);
        }
        const Figure fig = Summarise(ms, false);
        const bool met = fig.median < kQueryBarMs;
        std::printf("%s: %.2f ms median, %.2f ms worst (bar %.0f ms)%s%s\n", query.name, fig.median, fig.worst,
                    kQueryBarMs, met ? "" : "  MISSED", right ? "" : "  WRONG ANSWER");
        ok = ok && met && right;
    }
    pt::ResetScene();
    std::printf(ok ? "all bars met\n" : "FAIL\n");
    return ok ? 0 : 1;
}
