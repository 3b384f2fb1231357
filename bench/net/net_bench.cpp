// HTTP client and picture costs: decoding the bundled 640x360 pictures (PNG and JPEG) against a
// plain copy of the decoded pixels (the floor of any decoder), refusing an oversized header, and
// the per-frame poll of an idle client with its heap allocations (zero is the goal: the engine
// polls every frame).

#include "allocation_counter.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/net/picture_decoder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

namespace {

std::string promo(const char* name) {
    const char* dir = std::getenv("SIREN_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : SIREN_SOURCE_DIR_DEFAULT) + "/assets/promo/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void decode(benchmark::State& state, const char* name) {
    const std::string file = promo(name);
    for (auto _ : state) {
        siren::DecodedPicture d = siren::decode_picture(bytes(file), 4096);
        benchmark::DoNotOptimize(d.image.rgba.data());
        if (!d.ok()) state.SkipWithError(d.message.c_str());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * 640 * 360 * 4);
}
void BM_DecodePng(benchmark::State& state) {
    decode(state, "pixel_peaks.png");
}
void BM_DecodeJpeg(benchmark::State& state) {
    decode(state, "turbo_tides.jpg");
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMicrosecond);

// The baseline: copying a decoded picture's pixels once.
void BM_CopyDecodedPixels(benchmark::State& state) {
    const siren::DecodedPicture d = siren::decode_picture(bytes(promo("pixel_peaks.png")), 4096);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy = d.image.rgba;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * 640 * 360 * 4);
}
BENCHMARK(BM_CopyDecodedPixels)->Unit(benchmark::kMicrosecond);

void BM_RefuseOversizedHeader(benchmark::State& state) {
    std::string png = promo("pixel_peaks.png");
    png[16] = png[17] = static_cast<char>(0x7f); // width far over the limit
    for (auto _ : state) {
        siren::DecodedPicture d = siren::decode_picture(bytes(png), 4096);
        benchmark::DoNotOptimize(d.error);
    }
}
BENCHMARK(BM_RefuseOversizedHeader);

void BM_IdlePoll(benchmark::State& state) {
    siren::Log log;
    siren::HttpClient client(log);
    client.poll();
    const long long before = siren::bench::heap_allocations();
    for (auto _ : state)
        client.poll();
    state.counters["allocs_per_poll"] =
        static_cast<double>(siren::bench::heap_allocations() - before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdlePoll);

} // namespace
