// Figures of the cipher library: deciphering the hex text form of the
// script pack against a plain memory XOR of the same number of bytes in the
// same run (the physical floor of any stream cipher), so that the ratio
// shows what the text form costs. The cipher form alone (no hex) is shown
// as well. Sizes count plain-text bytes; 1 MB is 10^6 bytes.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pblock.h"
#include "pciphertext.h"

// The tests' encoder (written over a separate reference SNOW 2.0) makes the
// enciphered inputs from readable text.
#include "../tests/cipher/snowreference.cpp"
#include "../tests/cipher/testencoder.cpp"

namespace {

const int64_t kSizes[] = {64 << 10, 4 << 20};

// A script-like plain text of size bytes without zero bytes.
std::string PlainText(std::size_t size)
{
    static const char line[] = "macroScript Kestrabox_Sample category:\"Valdrune Sample\" ( print \"sample\" )\r\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

struct Inputs {
    std::string plain;
    std::string form;
    std::string hex;
};

const Inputs& InputsOf(std::size_t size)
{
    static std::map<std::size_t, Inputs> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        Inputs in;
        in.plain = PlainText(size);
        in.form = cipher_test::EncipherForm(in.plain);
        in.hex = cipher_test::ToHex(in.form);
        // A figure for a wrong result would mean nothing.
        if (Pexil::DecipherHexText(in.hex) != in.plain) {
            std::fprintf(stderr, "bench_cipher: the text form of %zu bytes does not decipher to its plain text\n",
                         size);
            std::exit(1);
        }
        it = cache.emplace(size, std::move(in)).first;
    }
    return it->second;
}

void BM_DecipherHexText(benchmark::State& state)
{
    const Inputs& in = InputsOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string plain = Pexil::DecipherHexText(in.hex);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecipherBlock(benchmark::State& state)
{
    const Inputs& in = InputsOf(static_cast<std::size_t>(state.range(0)));
    const Pexil::pBlock block(reinterpret_cast<const uint8_t*>(in.form.data()), static_cast<uint32_t>(in.form.size()));
    for (auto _ : state) {
        std::string plain = Pexil::DecipherBlock(block);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// out = data XOR key over the same number of bytes: two reads and a write
// per byte, as a stream cipher's last step.
void BM_MemoryXor(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string& data = InputsOf(size).plain;
    std::vector<uint64_t> a((size + 7) / 8);
    std::vector<uint64_t> key(a.size(), 0x9E3779B97F4A7C15ull);
    std::vector<uint64_t> out(a.size());
    std::memcpy(a.data(), data.data(), size);
    for (auto _ : state) {
        const uint64_t* x = a.data();
        const uint64_t* k = key.data();
        uint64_t* o = out.data();
        for (std::size_t i = 0; i < a.size(); ++i)
            o[i] = x[i] ^ k[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t size : kSizes)
        b->Arg(size);
}

BENCHMARK(BM_DecipherHexText)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecipherBlock)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryXor)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// Prints, after the usual table, each size's figures in MB/s and their
// ratios to the memory XOR of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.real_accumulated_time <= 0)
                continue;
            const double bytes = std::strtod(run.run_name.args.c_str(), nullptr) * double(run.iterations);
            m_MBps[std::strtoll(run.run_name.args.c_str(), nullptr, 10)][run.run_name.function_name] =
                bytes / run.real_accumulated_time / 1e6;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (!m_MBps.empty())
            std::printf("Deciphering against memory XOR (1 MB = 10^6 plain-text bytes; the table's M is 2^20):\n");
        for (const auto& [size, figures] : m_MBps) {
            auto floor = figures.find("BM_MemoryXor");
            if (floor == figures.end())
                continue;
            std::printf("%lld plain bytes: memory XOR %.0f MB/s (the floor)\n", static_cast<long long>(size),
                        floor->second);
            for (const char* name : {"BM_DecipherHexText", "BM_DecipherBlock"}) {
                auto it = figures.find(name);
                if (it == figures.end() || it->second <= 0)
                    continue;
                std::printf("  %-18s %8.1f MB/s, %6.1f times slower than the floor\n",
                            name + 3, it->second, floor->second / it->second);
            }
        }
    }

private:
    std::map<long long, std::map<std::string, double>> m_MBps; // size -> name -> MB/s
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
