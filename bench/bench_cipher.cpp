// Figures of the cipher library: deciphering the hex text form of the
// script pack against a plain memory XOR of the same number of bytes in the
// same run (the physical floor of any stream cipher), so that the ratio
// shows what the text form costs. The cipher form alone (no hex) is shown
// as well. Sizes count plain-text bytes; 1 MB is 10^6 bytes.
//
// Two sizes: one that fits in the caches (a typical pack file) and one of
// at least twice the last-level cache (read from sysfs, else sysconf; at
// least 64 MiB), so that the floor streams from memory as the cipher does.
// Every call, the floor's too, returns its result in a newly allocated
// string of the plain-text size, as the deciphering functions do. Each
// call is timed on its own: median and worst call. There is no bar: each
// figure stands against its floor. The program exits non-zero when a
// result is wrong.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "pblock.h"
#include "pciphertext.h"

// The tests' encoder (written over a separate reference SNOW 2.0) makes the
// enciphered inputs from readable text.
#include "../tests/cipher/snowreference.cpp"
#include "../tests/cipher/testencoder.cpp"

namespace {

constexpr std::size_t kCachedSize = 64 << 10;
constexpr std::size_t kMinLargeSize = std::size_t(64) << 20;

// Size in bytes of a sysfs cache size text ("32768K", "8M", "512").
std::size_t ParseCacheSize(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (*end == 'K' || *end == 'k')
        return std::size_t(value) << 10;
    if (*end == 'M' || *end == 'm')
        return std::size_t(value) << 20;
    if (*end == 'G' || *end == 'g')
        return std::size_t(value) << 30;
    return std::size_t(value);
}

std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The last-level cache of the first processor and where its size was read.
std::size_t LastLevelCache(std::string& source)
{
    int bestLevel = 0;
    std::size_t best = 0;
    for (int index = 0; index < 16; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        const std::string level = ReadLine(dir + "level");
        if (level.empty())
            break;
        if (ReadLine(dir + "type") == "Instruction")
            continue;
        const int l = std::atoi(level.c_str());
        const std::size_t size = ParseCacheSize(ReadLine(dir + "size"));
        if (size > 0 && l >= bestLevel) {
            bestLevel = l;
            best = size;
        }
    }
    if (best > 0) {
        source = "sysfs, level " + std::to_string(bestLevel);
        return best;
    }
    for (int name : {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        const long size = sysconf(name);
        if (size > 0) {
            source = "sysconf";
            return std::size_t(size);
        }
    }
    source = "not known, taken as 32 MiB";
    return std::size_t(32) << 20;
}

std::string& CacheSource()
{
    static std::string source;
    return source;
}

std::size_t LastLevelCacheSize()
{
    static const std::size_t size = LastLevelCache(CacheSource());
    return size;
}

std::size_t LargeSize()
{
    return std::max(kMinLargeSize, 2 * LastLevelCacheSize());
}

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
    std::vector<uint8_t> key; // the floor's second operand
};

bool& WrongResult()
{
    static bool wrong = false;
    return wrong;
}

const Inputs& InputsOf(std::size_t size)
{
    static std::map<std::size_t, Inputs> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        Inputs in;
        in.plain = PlainText(size);
        // The header counts chunks in 16 bits: large texts take larger chunks.
        cipher_test::CipherFormOptions options;
        const std::size_t chunks = std::max<std::size_t>(1, (size + 32766) / 32767);
        options.chunkSize = int(std::max<std::size_t>(640, (chunks + 63) / 64 * 64));
        in.form = cipher_test::EncipherForm(in.plain, options);
        in.hex = cipher_test::ToHex(in.form);
        in.key.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            in.key[i] = uint8_t(0x9E ^ (i * 131));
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

// out = data XOR key over the same number of bytes: two reads and a write
// per byte, as a stream cipher's last step, into a newly allocated string.
std::string MemoryXor(const Inputs& in)
{
    const std::size_t size = in.plain.size();
    std::string out(size, '\0');
    const uint8_t* x = reinterpret_cast<const uint8_t*>(in.plain.data());
    const uint8_t* k = in.key.data();
    uint8_t* o = reinterpret_cast<uint8_t*>(&out[0]);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, x + i, 8);
        std::memcpy(&b, k + i, 8);
        a ^= b;
        std::memcpy(o + i, &a, 8);
    }
    for (; i < size; ++i)
        o[i] = x[i] ^ k[i];
    return out;
}

struct Samples {
    std::vector<double> seconds;
};

// kind name -> size -> per-call seconds
std::map<std::string, std::map<std::size_t, Samples>>& AllSamples()
{
    static std::map<std::string, std::map<std::size_t, Samples>> samples;
    return samples;
}

template <typename Call>
void Measure(benchmark::State& state, const char* kind, std::size_t size, Call call)
{
    const Inputs& in = InputsOf(size);
    Samples& samples = AllSamples()[kind][size];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string result = call(in);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result.data());
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.seconds.push_back(seconds);
        // The work happened: the result is the plain text (the floor's is
        // checked by its length and one byte in the middle).
        state.PauseTiming();
        const bool right = kind == std::string("MemoryXor")
                               ? (result.size() == size &&
                                  uint8_t(result[size / 2]) == (uint8_t(in.plain[size / 2]) ^ in.key[size / 2]))
                               : result == in.plain;
        if (!right) {
            WrongResult() = true;
            state.SkipWithError("wrong result");
        }
        result = std::string(); // freed outside the timing
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_DecipherHexText(benchmark::State& state)
{
    Measure(state, "DecipherHexText", std::size_t(state.range(0)),
            [](const Inputs& in) { return Pexil::DecipherHexText(in.hex); });
}

void BM_DecipherBlock(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0));
    const Inputs& in = InputsOf(size);
    const Pexil::pBlock block(reinterpret_cast<const uint8_t*>(in.form.data()), static_cast<uint32_t>(in.form.size()));
    Measure(state, "DecipherBlock", size, [&block](const Inputs&) { return Pexil::DecipherBlock(block); });
}

void BM_MemoryXor(benchmark::State& state)
{
    Measure(state, "MemoryXor", std::size_t(state.range(0)), MemoryXor);
}

// Calls per figure: thousands in the cache, as many as a few seconds allow
// out of it.
void Cached(benchmark::internal::Benchmark* b)
{
    b->Arg(int64_t(kCachedSize))->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
void Large(benchmark::internal::Benchmark* b)
{
    b->Arg(int64_t(LargeSize()))->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MemoryXor)->Apply(Cached);
BENCHMARK(BM_DecipherHexText)->Apply(Cached);
BENCHMARK(BM_DecipherBlock)->Apply(Cached);
BENCHMARK(BM_MemoryXor)->Apply(Large);
BENCHMARK(BM_DecipherHexText)->Apply(Large);
BENCHMARK(BM_DecipherBlock)->Apply(Large);

double MBps(std::size_t size, double seconds)
{
    return seconds > 0 ? double(size) / seconds / 1e6 : 0;
}

// Prints each size's figures in MB/s (median call and slowest call) and
// their ratios to the memory XOR of the same size in the same run.
void PrintRatios()
{
    std::printf("Deciphering against memory XOR (1 MB = 10^6 plain-text bytes; last-level cache %zu bytes, %s):\n",
                LastLevelCacheSize(),
                CacheSource().c_str());
    std::map<std::size_t, std::map<std::string, std::pair<double, double>>> figures; // size -> kind -> median, worst
    for (auto& [kind, sizes] : AllSamples())
        for (auto& [size, samples] : sizes) {
            std::vector<double> s = samples.seconds;
            if (s.empty())
                continue;
            std::sort(s.begin(), s.end());
            figures[size][kind] = {MBps(size, s[s.size() / 2]), MBps(size, s.back())};
        }
    for (const auto& [size, kinds] : figures) {
        auto floor = kinds.find("MemoryXor");
        if (floor == kinds.end())
            continue;
        std::printf("%zu plain bytes (%s): memory XOR median %.0f MB/s, slowest call %.0f MB/s (the floor)\n", size,
                    size == kCachedSize ? "in cache" : "out of cache", floor->second.first, floor->second.second);
        for (const char* name : {"DecipherHexText", "DecipherBlock"}) {
            auto it = kinds.find(name);
            if (it == kinds.end() || it->second.first <= 0)
                continue;
            std::printf("  %-16s median %8.1f MB/s (%5.1f times slower than the floor), slowest call %8.1f MB/s\n",
                        name, it->second.first, floor->second.first / it->second.first, it->second.second);
        }
    }
    std::printf("No bar: each figure stands against the floor of the same size.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::RunBenchmarks(&argc, argv))
        return 2;
    PrintRatios();
    if (WrongResult()) {
        std::fprintf(stderr, "bench_cipher: a call returned a wrong result\n");
        return 1;
    }
    return 0;
}
