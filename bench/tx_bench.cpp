// puni_tx_signal at 44100 Hz with stream buffers of 4096 samples: a message keyed at
// 100, 2000 and 16500 lpm and the tune, with the sine table (FPU 0, target 0.25 ns a
// sample) and computed (FPU 1, target 2 ns). "ns_per_sample" stands beside its target
// ("target_ns"), memset and memcpy of the same buffer in the same run and its multiple
// of memcpy ("x_memcpy"); "x_realtime" is seconds of sound filled per second of
// processor time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/memory_limit.h"
#include "core/settings.h"
#include "transmit/tx.h"

namespace {

void BM_PuniTxSignal(benchmark::State& state) {
    std::vector<unsigned char> table(TX_SINUS_SIZE);
    std::vector<char> text(640, ' ');
    const char message[] = "CQ VARGO VARGO CQ VARGO VARGO K<";
    std::memcpy(text.data(), message, sizeof message - 1);
    tx_sinus = table.data();
    txtext = text.data();
    DSP_SPEED = 44100;
    PLAYBUF = 4096;
    TXSPEED = state.range(2);
    TXTONE = 1000;
    FPU = (int)state.range(0);
    TX = state.range(1) ? TX_TUNE : 1;
    TXpos = 0;
    TXsign = -1;
    TXlen = (int)sizeof message - 2;
    pauza = 0;
    set_tx();
    set_sine();
    std::vector<unsigned char> out(PLAYBUF);
    double t0 = memory_limit::cpu_ns();
    for (auto _ : state) {
        puni_tx_signal(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double ns = (memory_limit::cpu_ns() - t0) / ((double)state.iterations() * PLAYBUF);
    memory_limit::report(state, ns, FPU == 1 ? 2.0 : 0.25, (size_t)PLAYBUF);
    state.counters["x_realtime"] =
        benchmark::Counter((double)state.iterations() * PLAYBUF / DSP_SPEED, benchmark::Counter::kIsRate);
    TX = 0;
    tx_sinus = nullptr;
    txtext = nullptr;
}

BENCHMARK(BM_PuniTxSignal)
    ->ArgNames({"fpu", "tune", "lpm"})
    ->ArgsProduct({{0, 1}, {0}, {100, 2000, 16500}})
    ->ArgsProduct({{0, 1}, {1}, {2000}});

}  // namespace
