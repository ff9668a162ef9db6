// puni_tx_signal throughput at 44100 Hz with stream buffers of 4096 samples: a message
// keyed at 2000 lpm and the tune, with the sine table (FPU 0) and computed (FPU 1).
// "x_realtime" is seconds of sound filled per second of processor time: the multiple of
// real time (target: at least 2000); "ns_per_sample" the time one sample takes (about
// 1 ns, over 20000 x real time, is this machine's limit for a fill loop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "transmit/tx.h"

namespace {

using steady = std::chrono::steady_clock;

void BM_PuniTxSignal(benchmark::State& state) {
    std::vector<unsigned char> table(TX_SINUS_SIZE);
    std::vector<char> text(640, ' ');
    const char message[] = "CQ VARGO VARGO CQ VARGO VARGO K<";
    std::memcpy(text.data(), message, sizeof message - 1);
    tx_sinus = table.data();
    txtext = text.data();
    DSP_SPEED = 44100;
    PLAYBUF = 4096;
    TXSPEED = 2000;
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
    steady::time_point t0 = steady::now();
    for (auto _ : state) {
        puni_tx_signal(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = std::chrono::duration<double, std::nano>(steady::now() - t0).count() /
                                      ((double)state.iterations() * PLAYBUF);
    state.counters["x_realtime"] =
        benchmark::Counter((double)state.iterations() * PLAYBUF / DSP_SPEED, benchmark::Counter::kIsRate);
    TX = 0;
    tx_sinus = nullptr;
    txtext = nullptr;
}

BENCHMARK(BM_PuniTxSignal)->ArgNames({"fpu", "tune"})->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace
