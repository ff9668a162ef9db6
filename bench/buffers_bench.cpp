// Start-up cost of the nine sample buffers: allocation and the silence fill.
#include <benchmark/benchmark.h>

#include "audio/buffers.h"
#include "core/config.h"

// Times a whole cycle of allocating, silencing and freeing the buffers at the sample rate given as
// argument; handing the main buffer's last element to DoNotOptimize keeps the fill from being
// dropped as unused.
static void BM_AllocateAndClearBuffers(benchmark::State& state) {
    DSP_SPEED = state.range(0);
    PERIOD = 2;
    for (auto _ : state) {
        if (!alociraj_buffere()) state.SkipWithError("out of memory");
        ocisti_buffere();
        benchmark::DoNotOptimize(buf[MAIN_BUF].handler[main_alloc - 1]);
        free_buffere();
    }
    // Throughput counts one fill a pass: the main buffer plus eight of buffer_length(15) each.
    state.SetBytesProcessed(state.iterations() * (int64_t)(main_alloc + 8 * buffer_length(15)));
}
BENCHMARK(BM_AllocateAndClearBuffers)->Arg(44100)->Arg(11025)->Unit(benchmark::kMillisecond);
