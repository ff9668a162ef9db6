// puni_tx_signal with stream buffers of 4096 samples: a message keyed from the sine table
// (FPU 0, target 0.25 ns a sample) at 100 to 16500 lpm, at 44100 and 11025 Hz, where the
// faster the speed the shorter the runs; computed (FPU 1, target 2 ns) at 100, 2000 and
// 16500 lpm; and the tune. "ns_per_sample" stands beside its target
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
    DSP_SPEED = state.range(3);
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
    ->ArgNames({"fpu", "tune", "lpm", "hz"})
    ->ArgsProduct({{0}, {0}, {100, 500, 1000, 2000, 4000, 7000, 10000, 13000, 16500}, {44100, 11025}})
    ->ArgsProduct({{1}, {0}, {100, 2000, 16500}, {44100}})
    ->ArgsProduct({{0, 1}, {1}, {2000}, {44100}});

}  // namespace
