// puni_playback at 44100 Hz with stream buffers of 4096 samples, at the speeds and tones
// where its runs are shortest and longest: "ns_per_sample" against the target of 1 ns
// ("target_ns"), beside memset and memcpy of the same buffer in the same run and as a
// multiple of memcpy ("x_memcpy"); "x_realtime" is seconds of sound filled per second of
// processor time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "audio/buffers.h"
#include "audio/playfill.h"
#include "bench/memory_limit.h"
#include "core/settings.h"

namespace {

const double TARGET_NS = 1.0;

void BM_PuniPlayback(benchmark::State& state) {
    DSP_SPEED = 44100;
    PLAYBUF = 4096;
    std::vector<unsigned char> recording(buffer_length(65));
    std::srand(1);
    for (unsigned char& s : recording) s = (unsigned char)(std::rand() & 0xFF);
    main_buffer = recording.data();
    main_lenght = (uint32_t)recording.size();
    buf_pos1 = 0;
    brojac = 0;
    onspeed = ontone = 1;
    speed = (int)state.range(1);
    tone = (int)state.range(0);
    if (tone) playback_sine(tone);
    std::vector<unsigned char> out(PLAYBUF);
    double t0 = memory_limit::cpu_ns();
    for (auto _ : state) {
        puni_playback(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double ns = (memory_limit::cpu_ns() - t0) / ((double)state.iterations() * PLAYBUF);
    memory_limit::report(state, ns, TARGET_NS, (size_t)PLAYBUF);
    state.counters["x_realtime"] =
        benchmark::Counter((double)state.iterations() * PLAYBUF / DSP_SPEED, benchmark::Counter::kIsRate);
    tone = speed = 0;
}

BENCHMARK(BM_PuniPlayback)
    ->ArgNames({"tone", "speed"})
    ->ArgsProduct({{0, 1, 10, 62}, {3, 1, 0, -1, -2, -7, -8, -9, -29, -179}});

}  // namespace
