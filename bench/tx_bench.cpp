// puni_tx_signal throughput at 44100 Hz with stream buffers of 4096 samples: the keyer
// sending a message at 1000 lpm on a 1000 Hz tone, the tone from the sine table (FPU 0)
// or computed sample by sample (FPU 1). "x_realtime" is seconds of sound filled per
// second of processor time; "ns_per_sample" the time one sample takes (about 1 ns, over
// 20000 x real time, is this machine's limit for a fill loop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "transmit/tx.h"

namespace {

using steady = std::chrono::steady_clock;

void BM_PuniTxSignal(benchmark::State& state) {
    std::vector<unsigned char> table(TX_SINUS_SIZE);
    std::vector<char> text(640, ' ');
    const char message[] = "CQ N0CALL N0CALL K<";
    std::memcpy(text.data(), message, sizeof message - 1);
    tx_sinus = table.data();
    txtext = text.data();
    DSP_SPEED = 44100;
    PLAYBUF = 4096;
    TXSPEED = 1000;
    TXTONE = 1000;
    FPU = (int)state.range(0);
    TX = 1;
    TXpos = 0;
    TXsign = -1;
    TXlen = (int)sizeof message - 2;  // the characters before the end marker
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
    double samples = (double)state.iterations() * PLAYBUF;
    state.counters["ns_per_sample"] = std::chrono::duration<double, std::nano>(steady::now() - t0).count() / samples;
    state.counters["x_realtime"] = benchmark::Counter(samples / DSP_SPEED, benchmark::Counter::kIsRate);
    TX = 0;
    tx_sinus = nullptr;
    txtext = nullptr;
}

BENCHMARK(BM_PuniTxSignal)->ArgName("fpu")->Arg(0)->Arg(1);

}  // namespace
