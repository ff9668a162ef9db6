// The recording driver's cost and latency at 44100 Hz (the card's 43478 Hz in high-speed
// mode): the interrupt handler's time per block as a share of the block's duration, and
// the delay from a sample's arrival at the card to its place in the main buffer over a
// 60-second recording, in simulated time (fast) and in real time (signal delivery included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/record.h"
#include "audio/sb.h"
#include "core/config.h"
#include "tests/fixtures/machine.h"

namespace {

using clock_type = std::chrono::steady_clock;
const uint32_t RATE = 44100;
const double CARD_RATE = 256000000.0 / (65536 - 233 * 256);  // what the card makes of 44100

// The driver's handler, timed: installed over it once a recording has started.
irq_handler driver_handler = nullptr;
double handler_seconds = 0;     // of the last call
clock_type::time_point stored_at;  // end of the last call
void timed_handler() {
    clock_type::time_point t0 = clock_type::now();
    driver_handler();
    stored_at = clock_type::now();
    handler_seconds = std::chrono::duration<double>(stored_at - t0).count();
}

void start_recording(std::vector<uint8_t>& memory, uint32_t length) {
    machine_fresh();
    sb_init();
    SoundRec(RATE, memory.data(), length);
    driver_handler = irq_install(0x0F, timed_handler);
}

void BM_HandlerPerBlock(benchmark::State& state) {
    PLAYBUF = (int)state.range(0);
    uint32_t p = (uint32_t)PLAYBUF;
    std::vector<uint8_t> memory(p * (state.max_iterations + 4)), block(p, 128);
    start_recording(memory, (uint32_t)memory.size() - p);
    double total = 0;
    for (auto _ : state) {
        feed(std::vector<uint8_t>(block.begin(), block.end() - 1));
        feed({128});  // the block's last sample: the interrupt and the handler
        state.SetIterationTime(handler_seconds);
        total += handler_seconds;
    }
    sb_abort();
    double block_seconds = p / CARD_RATE;
    state.counters["handler_us"] = total / state.iterations() * 1e6;
    state.counters["share_of_block_%"] = total / state.iterations() / block_seconds * 100;
}
BENCHMARK(BM_HandlerPerBlock)->Arg(4096)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandlerPerBlock)->Arg(256)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Median and worst of the delays, in ms.
void report(benchmark::State& state, std::vector<float>& delays) {
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2] * 1e3;
    state.counters["worst_ms"] = delays.back() * 1e3;
    state.counters["samples"] = (double)delays.size();
}

// Samples arrive as the capture thread hands them over, a chunk every 4 ms, on a
// simulated clock; a block's samples reach the buffer when its last one has arrived and
// the handler (timed for real) has copied it.
void BM_DelaySimulated60s(benchmark::State& state) {
    PLAYBUF = (int)state.range(0);
    const uint32_t total = (uint32_t)(60 * CARD_RATE), chunk = (uint32_t)(CARD_RATE / 250);
    std::vector<uint8_t> memory(total + 8192), input(chunk, 128);
    std::vector<float> delays;
    std::vector<double> arrival(total + chunk);  // when each sample reached the card, s
    for (auto _ : state) {
        delays.clear();
        start_recording(memory, total);
        uint32_t fed = 0, stored = 0;
        while (sb_dma_active) {
            double now = (fed + chunk) / CARD_RATE;
            std::fill(arrival.begin() + fed, arrival.begin() + fed + chunk, now);
            feed(input);
            fed += chunk;
            for (uint32_t done = total - sb_curlength; stored < done; stored++)
                delays.push_back((float)(now + handler_seconds - arrival[stored]));
        }
        finish_recording();
    }
    report(state, delays);
}

// The same in real time: a device thread hands the card a chunk every 4 ms, the
// interrupt reaches this thread as a signal while it polls as the main loop does.
void BM_DelayRealTime60s(benchmark::State& state) {
    PLAYBUF = (int)state.range(0);
    const uint32_t total = (uint32_t)(60 * CARD_RATE), chunk = (uint32_t)(CARD_RATE / 250);
    std::vector<uint8_t> memory(total + 8192);
    std::vector<clock_type::time_point> arrival(total / chunk + 2);
    std::vector<float> delays;
    for (auto _ : state) {
        delays.clear();
        start_recording(memory, total);
        std::atomic<bool> done{false};
        std::thread device([&] {
            std::vector<uint8_t> input(chunk, 128);
            clock_type::time_point t = clock_type::now();
            for (size_t k = 0; !done && k < arrival.size(); k++) {
                t += std::chrono::nanoseconds((long)(chunk / CARD_RATE * 1e9));
                std::this_thread::sleep_until(t);
                arrival[k] = clock_type::now();
                feed(input);
            }
        });
        uint32_t stored = 0;
        while (sb_dma_active || stored < total) {
            cpu_idle(1000000);
            uint32_t now_stored = total - sb_curlength;
            clock_type::time_point at = stored_at;
            for (; stored < now_stored; stored++)
                delays.push_back(std::chrono::duration<float>(at - arrival[stored / chunk]).count());
        }
        done = true;
        device.join();
        finish_recording();
    }
    report(state, delays);
}

}  // namespace

BENCHMARK(BM_DelaySimulated60s)->Arg(4096)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayRealTime60s)->Arg(4096)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);
