// WrapConform's MoveToClosestPointOnSurface of 100,000 vertices onto a
// sphere of 100,000 triangles, against a brute-force closest-point loop
// over every triangle in the same run.
//   - the call: one sample per whole call (the target evaluated and
//     cloned, the service's query prepared on it, 100,000 vertices moved),
//     reported per call and per vertex;
//   - the brute force: one sample per vertex, for 500 of the vertices
//     (spread evenly over the mesh), as its time per vertex is steady;
//     its closest distance is checked against where the call moved the
//     same vertex.
// Each figure is the median and the worst sample. Bar: the call moves
// vertices at least 50 times as fast per vertex as the brute force finds
// closest points (median against median). Every vertex the brute force
// handles is checked against where the call moved it (as close as the
// brute force's point),
// and every moved vertex against the sphere it was moved onto; the program
// exits non-zero when the ratio misses its bar or an answer differs.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "bench_figures.h"
#include "brannochclassdesc.h"
#include "interfaces.h"
#include "iwrapconform.h"
#include "pobjects.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVertices = 100000;
constexpr int kSegments = 250;
constexpr int kRings = 201; // 2 x 250 x 200 = 100,000 triangles
constexpr float kRadius = 10.0f;
constexpr int kCallSamples = 9;
constexpr int kBruteSamples = 500;
constexpr double kRatioBar = 50.0;

struct Figure {
    std::vector<double> samples;
    double Median() const
    {
        if (samples.empty())
            return 0;
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double Worst() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

struct Fixture {
    ParametricObject target{ParametricObject::Kind::Sphere, kRadius, 0.0f, kSegments, kRings};
    MNMesh targetPoly;
    Mesh source;
    Mesh moved; // the last call's result
    int targetTriangles = 0;
    Fixture()
    {
        targetPoly = target.BuildPoly();
        for (int f = 0; f < targetPoly.FaceCount(); ++f)
            targetTriangles += static_cast<int>(targetPoly.F(f).vtx.size()) - 2;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> shell(0.6f, 1.8f);
        source.setNumVerts(kVertices);
        for (Point3& p : source.verts) {
            Point3 d;
            do
                d = Point3(unit(random), unit(random), unit(random));
            while (Length(d) < 0.1f || Length(d) > 1.0f);
            p = Normalize(d) * (kRadius * shell(random));
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

Figure& CallFigure()
{
    static Figure figure;
    return figure;
}

Figure& BruteFigure()
{
    static Figure figure;
    return figure;
}

int& OffSphere()
{
    static int count = 0;
    return count;
}

double& WorstDifference()
{
    static double worst = 0;
    return worst;
}

int& Mismatches()
{
    static int count = 0;
    return count;
}

IWrapConform* WrapConform()
{
    Valdrune::PublishInterfaces();
    return dynamic_cast<IWrapConform*>(GetBrannochClassDesc()->GetInterface(WRAPCONFORM_INTERFACE_ID));
}

// The closest point of triangle abc to p, by the triangle's regions.
Point3 ClosestOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = DotProd(ab, ap), d2 = DotProd(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Point3 bp = p - b;
    const float d3 = DotProd(ab, bp), d4 = DotProd(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Point3 cp = p - c;
    const float d5 = DotProd(ab, cp), d6 = DotProd(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Every triangle of every face (a fan from its first corner).
Point3 BruteForceClosest(const MNMesh& mesh, const Point3& p)
{
    float best = std::numeric_limits<float>::max();
    Point3 closest;
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const MNFace& face = mesh.F(f);
        const Point3& a = mesh.V(face.vtx[0]).p;
        for (std::size_t k = 1; k + 1 < face.vtx.size(); ++k) {
            const Point3 q = ClosestOnTriangle(p, a, mesh.V(face.vtx[k]).p, mesh.V(face.vtx[k + 1]).p);
            const Point3 d = q - p;
            const float dsq = DotProd(d, d);
            if (dsq < best) {
                best = dsq;
                closest = q;
            }
        }
    }
    return closest;
}

void Call(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    IWrapConform* wrap = WrapConform();
    if (!wrap) {
        state.SkipWithError("no WrapConform interface");
        ++Mismatches();
        return;
    }
    for (auto _ : state) {
        Mesh mesh = fixture.source;
        const auto start = Clock::now();
        wrap->MoveToClosestPointOnSurface(&mesh, &fixture.target, nullptr, -1.0f, FALSE, 0);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        CallFigure().samples.push_back(took.count());
        fixture.moved = std::move(mesh);
    }
    // Every vertex is on the faceted sphere now.
    const float facet = kRadius * (1.0f - std::cos(3.14159265f / kSegments) + 1.0f - std::cos(3.14159265f / kRings)) +
                        1e-3f;
    for (const Point3& p : fixture.moved.verts) {
        if (std::fabs(Length(p) - kRadius) > facet) {
            ++Mismatches();
            ++OffSphere();
        }
    }
}

void Brute(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    int index = 0;
    for (auto _ : state) {
        const int vertex = static_cast<int>((static_cast<long>(index) * kVertices) / kBruteSamples);
        const Point3& p = fixture.source.verts[std::size_t(vertex)];
        const auto start = Clock::now();
        const Point3 closest = BruteForceClosest(fixture.targetPoly, p);
        const std::chrono::duration<double> took = Clock::now() - start;
        benchmark::DoNotOptimize(closest);
        state.SetIterationTime(took.count());
        BruteFigure().samples.push_back(took.count());
        // Where the call put the same vertex.
        // As close as the brute force's point (two equally close points of
        // different triangles are both right).
        const float want = Length(closest - p);
        const float got = fixture.moved.verts.empty() ? -1.0f : Length(fixture.moved.verts[std::size_t(vertex)] - p);
        const double difference = std::fabs(double(got) - double(want));
        if (got < 0 || difference > 1e-4 * std::max(1.0, double(want))) {
            ++Mismatches();
            WorstDifference() = std::max(WorstDifference(), difference);
        }
        ++index;
    }
}

bool PrintFigures()
{
    const Fixture& fixture = TheFixture();
    const Figure& call = CallFigure();
    const Figure& brute = BruteFigure();
    const double callPerVertex = call.Median() / kVertices;
    const double ratio = callPerVertex > 0 ? brute.Median() / callPerVertex : 0;
    const bool ok = ratio >= kRatioBar && Mismatches() == 0 && !call.samples.empty() && !brute.samples.empty();
    std::printf("\nMoveToClosestPointOnSurface against brute force (median / worst sample):\n");
    std::printf("  target: sphere of %d triangles; mesh of %d vertices\n", fixture.targetTriangles, kVertices);
    std::printf("  call: %zu calls, %.1f / %.1f ms a call, %.3f / %.3f us a vertex\n", call.samples.size(),
                call.Median() * 1e3, call.Worst() * 1e3, callPerVertex * 1e6, call.Worst() / kVertices * 1e6);
    std::printf("  brute force: %zu vertices, %.1f / %.1f us a vertex\n", brute.samples.size(), brute.Median() * 1e6,
                brute.Worst() * 1e6);
    std::printf("  ratio %.0fx; bar %.0fx -> %s\n", ratio, kRatioBar, ratio >= kRatioBar ? "within the bar" : "UNDER THE BAR");
    std::printf("  checks: %d moved vertices off the sphere, %d mismatches in all, worst difference %.2g\n", OffSphere(),
                Mismatches(), WorstDifference());
    std::printf("  answers: %s\n", Mismatches() == 0 ? "the brute force and the call agree, every vertex on the sphere"
                                                     : "ANSWERS DIFFER");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("WrapConform/MoveToClosestPointOnSurface/100000", Call)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kCallSamples);
    benchmark::RegisterBenchmark("BruteForce/ClosestPoint1/100000", Brute)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kBruteSamples);
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    return PrintFigures() ? 0 : 1;
}
