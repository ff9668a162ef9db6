// puni_playback throughput at 44100 Hz with stream buffers of 4096 samples, tone off and
// on, at normal and half speed. "x_realtime" is seconds of sound filled per second of
// processor time: the multiple of real time (target: at least 1000); "ns_per_sample" the
// same as the time one sample takes (about 1 ns, 20000 x real time, is this machine's
// limit for a fill loop that reads, wraps and writes a sample).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "audio/buffers.h"
#include "audio/playfill.h"
#include "core/config.h"

namespace {

using steady = std::chrono::steady_clock;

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
    steady::time_point t0 = steady::now();
    for (auto _ : state) {
        puni_playback(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter((double)state.iterations() * PLAYBUF / DSP_SPEED, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = std::chrono::duration<double, std::nano>(steady::now() - t0).count() /
                                      ((double)state.iterations() * PLAYBUF);
    tone = speed = 0;
}

BENCHMARK(BM_PuniPlayback)->ArgNames({"tone", "speed"})->ArgsProduct({{0, 10}, {0, -1}});

}  // namespace
