// The program thread at the end of a recording and under n: what the ping finder
// (PingFinder=1) and the decoder (Decoder=1 with AutoRecord) add to the main loop there.
//
// BM_EndOfRecording: a full main buffer of the simulated band (2.5-minute periods, 155 s)
// at 11025 or 44100 Hz, a recording that the tick finds ended, then the main loop's
// passes (loop_pass, the program's own) until the help line holds the count and any
// reading is taken in (at most 3 s). For each pass the program thread's processor time
// (CLOCK_THREAD_CPUTIME_ID: its work without the pass's sleep) and its wall-clock time
// (the work plus the sleep, which while a stream plays is half a stream buffer at the
// most). "longest_pass_cpu_ms" is the longest stretch of work without a tick: beside it
// its target "stream_buffer_ms", one stream buffer of 256 samples, within which the tick
// must come round again. "passes_over_buffer" counts the passes whose work took longer,
// in all five runs.
// "ready_ms" is the time from the recording's end until the results stand on the screen.
// Each figure is the worst of five runs.
// "none" is the same end of a recording without either key: the program's own redraws.
// It runs in a fresh folder under /tmp, where the reading's pings.log goes.
//
// BM_NextPing: n pressed on the same full buffer with PingFinder=1, the worst of five
// presses: the program thread's processor time for the press ("press_cpu_ms": the copy of
// the samples and the waits that keep the streams fed while the worker finds the pings;
// the longest stretch without a refill is shorter still) and the time until the pick
// stands ("press_ms").
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>

#include "audio/buffers.h"
#include "audio/dcode.h"
#include "audio/sb.h"
#include "bench/screen_bench.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "platform/capture_sim.h"
#include "screen/mouse.h"
#include "screen/pings.h"

namespace {

double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

enum { NONE, FINDER, DECODER_ON };
const char* const LABELS[] = {"none", "PingFinder=1", "Decoder=1 AutoRecord"};

// The help line's pixels, to see when the count is drawn.
long help_line_ink() {
    long n = 0;
    for (int x = 0; x < 640; x++)
        for (int y = 472; y < 480; y++) n += getpixel(screen, x, y) == COL_WHITE;
    return n;
}

// A full main buffer of the simulated band at `rate`, 2.5-minute periods, shown.
void band_in_main_buffer(int rate) {
    reset_run_state();
    DSP_SPEED = rate;
    PLAYBUF = 256;
    PERIOD = 2;
    change_mainlenght();
    set_active_buffer(MAIN_BUF);
    sim_settings s;
    sim_parse("rate=300/h,snr=6..25,lpm=6000,seed=3", s);
    sim_band b;
    sim_band_start(b, s, (unsigned)DSP_SPEED);
    sim_band_render(b, main_buffer, main_lenght, nullptr);
}

void BM_EndOfRecording(benchmark::State& state) {
    static char folder[] = "/tmp/kestra-pings-bench.XXXXXX";
    static bool moved = mkdtemp(folder) && chdir(folder) == 0;
    if (!moved) return state.SkipWithError("no folder under /tmp");
    screen_bench::setup();
    const int mode = (int)state.range(1);
    double longest_cpu = 0, longest_wall = 0, ready = 0;
    long over = 0, most = 0;
    for (auto _ : state) {
        band_in_main_buffer((int)state.range(0));
        AUTORECORD = 1;
        PINGFINDER = mode == FINDER;
        DECODER = mode == DECODER_ON;
        buf[MAIN_BUF].duzina = main_lenght;
        position_mouse(320, 250);  // over the clock, where no help zone lies
        mouse_x = 320;
        mouse_y = 250;
        clear_to_color(screen, COL_BG);
        // A pass sees the recording run; in the next the tick finds the driver idle and
        // ends it.
        work_status = (DECODER ? 0 : WS_NO_FFT | WS_NO_DECODE) | WS_RECORDING;
        sb_dma_active = 1;
        loop_pass();
        sb_dma_active = 0;
        auto end = std::chrono::steady_clock::now();
        long passes = 0;
        bool counted = mode == NONE;
        while (std::chrono::steady_clock::now() - end < std::chrono::seconds(3)) {
            double c0 = thread_cpu_ms();
            auto w0 = std::chrono::steady_clock::now();
            loop_pass();
            double cpu = thread_cpu_ms() - c0;
            double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
            longest_cpu = std::max(longest_cpu, cpu);
            longest_wall = std::max(longest_wall, wall);
            most = std::max(most, passes + 1);
            over += cpu > 1e3 * PLAYBUF / DSP_SPEED;
            passes++;
            counted = counted || help_line_ink() > 0;
            if (counted && !(ws_now() & WS_DECODING) && passes > 2) break;
        }
        ready = std::max(ready, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - end).count());
    }
    state.counters["longest_pass_cpu_ms"] = longest_cpu;
    state.counters["stream_buffer_ms"] = 1e3 * PLAYBUF / DSP_SPEED;
    state.counters["longest_pass_wall_ms"] = longest_wall;
    state.counters["passes_over_buffer"] = (double)over;
    state.counters["passes"] = (double)most;
    state.counters["ready_ms"] = ready;
    state.SetLabel(LABELS[mode]);
    PINGFINDER = DECODER = 0;
    dcode_reset();
}

void BM_NextPing(benchmark::State& state) {
    screen_bench::setup();
    band_in_main_buffer((int)state.range(0));
    PINGFINDER = 1;
    double most_cpu = 0, most = 0;
    for (auto _ : state) {
        double c0 = thread_cpu_ms();
        auto w0 = std::chrono::steady_clock::now();
        ping_step(1);
        most_cpu = std::max(most_cpu, thread_cpu_ms() - c0);
        most = std::max(most, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    state.counters["press_cpu_ms"] = most_cpu;
    state.counters["stream_buffer_ms"] = 1e3 * PLAYBUF / DSP_SPEED;
    state.counters["press_ms"] = most;
    state.counters["pings"] = (double)pings_shown.size();
    PINGFINDER = 0;
}

}  // namespace

BENCHMARK(BM_EndOfRecording)
    ->ArgNames({"rate", "none0_finder1_decoder2"})
    ->ArgsProduct({{11025, 44100}, {NONE, FINDER, DECODER_ON}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPing)->ArgName("rate")->Arg(11025)->Arg(44100)->Iterations(5)->Unit(benchmark::kMillisecond);
