// The ray scene against a plain brute-force ray-triangle loop on the same
// mesh in the same run, for tori of about 1,000, 100,000 and 1,000,000
// triangles:
//   - build: making a scene and adding the mesh (the library's start-up,
//     its buffers and its acceleration structure), one sample per build;
//   - casts: two-way casts of coherent rays (a parallel grid aimed at the
//     mesh) and of random rays (random origins around the mesh towards
//     random points inside its box), one sample per batch of 1,000 rays.
// The brute force casts the same rays both ways over every triangle; at
// 100,000 and 1,000,000 triangles it casts 200 and 20 rays of
// each set only (spread evenly over the set), as its rays per second are
// steady across a set. Each
// figure is the median and the worst sample. Bars: at 100,000 triangles
// the scene casts at least 100 times as many rays per second as the brute
// force (coherent and random apart); a scene of 1,000,000 triangles builds
// in under 1 s (median). Every ray the brute force casts is checked
// against the scene's answer (hit or miss, and the same distance); the
// program exits non-zero when a figure misses its bar or the answers
// differ.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "pobjects.h"
#include "rayscene.h"

namespace {

using Clock = std::chrono::steady_clock;
using Valdrune::Embree::RayScene;

constexpr int kBatch = 1000;
constexpr double kRatioBar = 100.0;
constexpr double kBuildBarS = 1.0;

struct Size {
    int triangles; // wanted
    int segments;
    int sides;
    int buildSamples;
    int sceneBatches;
    int bruteRays;
};

const Size kSizes[] = {
    {1000, 25, 20, 50, 100, 2000},
    {100000, 250, 200, 20, 100, 200},
    {1000000, 800, 625, 9, 100, 20},
};

struct Rays {
    std::vector<Ray> coherent;
    std::vector<Ray> random;
};

struct Fixture {
    Mesh mesh;
    Rays rays;
};

Fixture& FixtureOf(const Size& size)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[size.triangles];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        MakeTorusPoly(3.0f, 1.0f, size.segments, size.sides).OutToTri(slot->mesh);
        std::mt19937 random(size.triangles);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const int count = size.sceneBatches * kBatch;
        // Coherent: a parallel grid from above, covering the torus.
        const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
        for (int i = 0; i < count; ++i) {
            Ray ray;
            ray.p = Point3(-4.2f + 8.4f * float(i % side) / side, -4.2f + 8.4f * float(i / side) / side, 5.0f);
            ray.dir = Point3(0, 0, -1);
            slot->rays.coherent.push_back(ray);
        }
        for (int i = 0; i < count; ++i) {
            Ray ray;
            ray.p = Normalize(Point3(unit(random), unit(random), unit(random))) * 8.0f;
            const Point3 target(4 * unit(random), 4 * unit(random), unit(random));
            ray.dir = Normalize(target - ray.p);
            slot->rays.random.push_back(ray);
        }
    }
    return *slot;
}

// The nearer hit along the ray's line, both ways, over every triangle
// (Moller-Trumbore); false for none. distance is the ray parameter.
bool BruteForce(const Mesh& mesh, const Ray& ray, float& distance)
{
    float best = std::numeric_limits<float>::infinity();
    for (const Face& f : mesh.faces) {
        const Point3& a = mesh.verts[f.v[0]];
        const Point3 e1 = mesh.verts[f.v[1]] - a;
        const Point3 e2 = mesh.verts[f.v[2]] - a;
        const Point3 p = CrossProd(ray.dir, e2);
        const float det = DotProd(e1, p);
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const Point3 s = ray.p - a;
        const float u = DotProd(s, p) * inv;
        if (u < 0.0f || u > 1.0f)
            continue;
        const Point3 q = CrossProd(s, e1);
        const float v = DotProd(ray.dir, q) * inv;
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float t = std::fabs(DotProd(e2, q) * inv);
        best = std::min(best, t);
    }
    distance = best;
    return best < std::numeric_limits<float>::infinity();
}

struct Figure {
    std::string name;
    std::vector<double> samples; // seconds
    double unitsPerSample = 1;   // rays per sample (1 for builds)
    double Median() const
    {
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double Worst() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

std::map<std::string, Figure>& Figures()
{
    static std::map<std::string, Figure> figures;
    return figures;
}

int& Mismatches()
{
    static int count = 0;
    return count;
}

std::map<std::string, long>& HitCounts()
{
    static std::map<std::string, long> counts;
    return counts;
}

std::string Key(const Size& size, const char* what)
{
    char key[64];
    std::snprintf(key, sizeof key, "%07d %s", size.triangles, what);
    return key;
}

void Build(benchmark::State& state, const Size& size)
{
    Fixture& fixture = FixtureOf(size);
    Figure& figure = Figures()[Key(size, "build")];
    figure.name = "build";
    for (auto _ : state) {
        const auto start = Clock::now();
        auto scene = std::make_unique<RayScene>();
        const bool added = scene->AddMesh(&fixture.mesh);
        const std::chrono::duration<double> took = Clock::now() - start;
        scene.reset();
        if (!added) {
            state.SkipWithError("the scene refused the mesh");
            ++Mismatches();
            break;
        }
        state.SetIterationTime(took.count());
        figure.samples.push_back(took.count());
    }
}

void SceneCasts(benchmark::State& state, const Size& size, bool coherent)
{
    Fixture& fixture = FixtureOf(size);
    const std::vector<Ray>& rays = coherent ? fixture.rays.coherent : fixture.rays.random;
    const char* kind = coherent ? "scene, coherent" : "scene, random";
    Figure& figure = Figures()[Key(size, kind)];
    figure.name = kind;
    figure.unitsPerSample = kBatch;
    RayScene scene;
    if (!scene.AddMesh(&fixture.mesh)) {
        state.SkipWithError("the scene refused the mesh");
        ++Mismatches();
        return;
    }
    std::size_t next = 0;
    long hits = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            Point3 point;
            int triangle = -1;
            hits += scene.Intersect(rays[(next + std::size_t(i)) % rays.size()], point, triangle) ? 1 : 0;
        }
        const std::chrono::duration<double> took = Clock::now() - start;
        next += kBatch;
        state.SetIterationTime(took.count());
        figure.samples.push_back(took.count());
    }
    HitCounts()[Key(size, kind)] = hits;
    benchmark::DoNotOptimize(hits);
}

void BruteCasts(benchmark::State& state, const Size& size, bool coherent)
{
    Fixture& fixture = FixtureOf(size);
    const std::vector<Ray>& rays = coherent ? fixture.rays.coherent : fixture.rays.random;
    const char* kind = coherent ? "brute force, coherent" : "brute force, random";
    Figure& figure = Figures()[Key(size, kind)];
    figure.name = kind;
    figure.unitsPerSample = 1;
    // The scene's answers for the same rays, to check the work.
    RayScene scene;
    scene.AddMesh(&fixture.mesh);
    int index = 0;
    long hits = 0;
    for (auto _ : state) {
        // Spread over the whole set, so the sample sees hits and misses alike.
        const std::size_t stride = rays.size() / std::size_t(size.bruteRays);
        const Ray& ray = rays[(std::size_t(index) * stride) % rays.size()];
        float distance = 0;
        const auto start = Clock::now();
        const bool hit = BruteForce(fixture.mesh, ray, distance);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        figure.samples.push_back(took.count());
        hits += hit ? 1 : 0;
        Valdrune::Embree::Intersection answer;
        const bool sceneHit = scene.IntersectWithHit(ray, answer);
        if (sceneHit != hit || (hit && std::fabs(answer.distance - distance) > 1e-3f * std::max(1.0f, distance)))
            ++Mismatches();
        ++index;
    }
    HitCounts()[Key(size, kind)] = hits;
}

void Register()
{
    for (const Size& size : kSizes) {
        const std::string n = std::to_string(size.triangles);
        benchmark::RegisterBenchmark(("RayScene/Build/" + n).c_str(), [&size](benchmark::State& s) { Build(s, size); })
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(size.buildSamples);
        for (bool coherent : {true, false}) {
            const std::string kind = coherent ? "Coherent/" : "Random/";
            benchmark::RegisterBenchmark(("RayScene/Cast1000" + kind + n).c_str(),
                                         [&size, coherent](benchmark::State& s) { SceneCasts(s, size, coherent); })
                ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(size.sceneBatches);
            benchmark::RegisterBenchmark(("BruteForce/Cast1" + kind + n).c_str(),
                                         [&size, coherent](benchmark::State& s) { BruteCasts(s, size, coherent); })
                ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(size.bruteRays);
        }
    }
}

double RaysPerSecond(const Figure& f)
{
    const double median = f.Median();
    return median > 0 ? f.unitsPerSample / median : 0;
}

bool PrintFigures()
{
    bool within = Mismatches() == 0;
    std::printf("\nRay scene against brute force (median / worst sample):\n");
    for (const Size& size : kSizes) {
        const Fixture& fixture = FixtureOf(size);
        std::printf("  torus of %d triangles (%d vertices):\n", fixture.mesh.getNumFaces(), fixture.mesh.getNumVerts());
        const Figure& build = Figures()[Key(size, "build")];
        const bool buildBar = size.triangles == 1000000;
        const bool buildOk = !buildBar || (!build.samples.empty() && build.Median() < kBuildBarS);
        std::printf("    build: %zu samples, %.2f / %.2f ms%s\n", build.samples.size(), build.Median() * 1e3,
                    build.Worst() * 1e3,
                    buildBar ? (buildOk ? "; bar 1 s -> within the bar" : "; bar 1 s -> OVER THE BAR") : "");
        within = within && buildOk;
        for (bool coherent : {true, false}) {
            const Figure& scene = Figures()[Key(size, coherent ? "scene, coherent" : "scene, random")];
            const Figure& brute = Figures()[Key(size, coherent ? "brute force, coherent" : "brute force, random")];
            const double sceneRate = RaysPerSecond(scene);
            const double bruteRate = RaysPerSecond(brute);
            const double ratio = bruteRate > 0 ? sceneRate / bruteRate : 0;
            std::printf("    %s rays: scene %.0f rays/s (%zu x %d rays; per 1,000 rays %.1f / %.1f us; %ld hits),"
                        " brute force %.0f rays/s (%zu rays; per ray %.1f / %.1f us; %ld hits); ratio %.0fx",
                        coherent ? "coherent" : "random", sceneRate, scene.samples.size(), kBatch, scene.Median() * 1e6,
                        scene.Worst() * 1e6, HitCounts()[Key(size, coherent ? "scene, coherent" : "scene, random")],
                        bruteRate, brute.samples.size(), brute.Median() * 1e6, brute.Worst() * 1e6,
                        HitCounts()[Key(size, coherent ? "brute force, coherent" : "brute force, random")], ratio);
            if (size.triangles == 100000) {
                const bool ok = ratio >= kRatioBar;
                std::printf("; bar 100x -> %s", ok ? "within the bar" : "UNDER THE BAR");
                within = within && ok;
            }
            std::printf("\n");
        }
    }
    std::printf("  brute-force rays checked against the scene: %s\n",
                Mismatches() == 0 ? "all answers equal" : "ANSWERS DIFFER");
    return within;
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    return PrintFigures() ? 0 : 1;
}
