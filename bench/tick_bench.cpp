// The tick's cost and whether it keeps the playback stream fed.
//
// BM_Tick: the wall-clock time of one kuca(1) (steady clock: the processor time of the
// call plus anything it waits for, such as the X server), median and 99th percentile in
// µs, at 11025 Hz with PLAYBUF 256, 1024 and 4096, drawing on the memory bitmap (window
// 0) or on the X11 window (window 1, DISPLAY set): idle, recording (the position moves
// one block every PLAYBUF / 11025 s at 1000 ticks a second), and playing: a tick that
// refills a stream buffer ("refill", also in ns per sample refilled) and a tick that
// finds none free. The card model below offers a free buffer on every other tick. The
// target beside each 99th percentile ("..._p99_target_us"): one stream buffer's time,
// within which the tick must come round again.
//
// BM_TenMinuteSession: ten minutes of 1.0-minute periods with AutoRecord on, playback
// started in every idle period and a full waveform redraw every 5 s at
// PixelDensity=300000, run faster than real time, on either screen. Everything runs on
// one simulated clock: the wall-clock time the program's code takes, plus for each pass of
// the stand-in main loop the sleep that idle_ns() gives it, plus scheduling noise: in 2 %
// of the passes the thread stalls for a random 0..5 ms more, as when the system runs
// something else. (idle_ns() takes the next second from the real clock, not the
// simulated one: now and then a pass sleeps shorter than it would.) None of it is slept;
// the clock the tick reads follows it. The card's
// ADC samples the simulated band on that clock too (no capture thread), so a recording
// holds as many samples as its simulated duration and its interrupts arrive on time.
// The playback stream is served by a model of the card on the same clock: it plays one
// buffer every PLAYBUF / DSP_SPEED seconds and, as the library's stream does, holds two
// buffers or 2048 samples, whichever is more (the distance at which a starved stream
// repeats itself in the sound output, measured at PLAYBUF 256 and 1024), offering a free
// buffer whenever one of them has been played; it counts the buffer times it had nothing
// to play: "missed" is the number of stream buffers not refilled in time (its target,
// "missed_target", is 0);
// "max_gap_ms" is the longest wait between two chances to refill, "stalls" the passes
// that stalled, "recordings" the recordings the periods started and "recorded_s" the
// seconds of sound they hold together.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#include "audio/buffers.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "bench/screen_bench.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/capture.h"
#include "platform/capture_source.h"
#include "platform/cpu.h"
#include "platform/sbcard.h"
#include "screen/grafika.h"
#include "screen/wave.h"
#include "tests/fixtures/machine.h"
#include "transmit/tx.h"

namespace {

using steady = std::chrono::steady_clock;

struct sim_clock {
    steady::time_point start;
    double idle = 0;  // seconds of passes' pauses and stalls, counted and not slept
} sim;

double sim_now() { return std::chrono::duration<double>(steady::now() - sim.start).count() + sim.idle; }

enum card_mode { CARD_OFF, CARD_ALTERNATE, CARD_STREAM };
const int STREAM_SAMPLES = 2048;  // the least a stream of the library holds

struct card_model {
    card_mode mode = CARD_OFF;
    AUDIOSTREAM* stream = nullptr;  // the playback stream it serves
    double buffer_s = 0;            // one stream buffer's time
    int buffers = 2;                // stream buffers the library holds
    double queued_until = 0;        // simulated time up to which sound is filled
    double last_ask = 0, max_gap = 0;
    long asks = 0, missed = 0, refills = 0;
    std::vector<unsigned char> scratch;
} card;

template <typename F>
F real(const char* name) {
    return (F)dlsym(RTLD_NEXT, name);
}

// CARD_STREAM: a free buffer when fewer than the stream's buffers are filled ahead; a
// fresh stream starts empty.
bool stream_buffer_free(bool fresh) {
    double now = sim_now();
    if (fresh) card.queued_until = card.last_ask = now;
    card.max_gap = std::max(card.max_gap, now - card.last_ask);
    card.last_ask = now;
    if (now > card.queued_until) {
        card.missed += (long)std::ceil((now - card.queued_until) / card.buffer_s);
        card.queued_until = now;
    }
    return card.queued_until - now <= (card.buffers - 1) * card.buffer_s;
}

}  // namespace

// The stream calls of the library, served by the card model while it is on.
extern "C" void* get_audio_stream_buffer(AUDIOSTREAM* stream) {
    static auto library = real<void* (*)(AUDIOSTREAM*)>("get_audio_stream_buffer");
    if (card.mode == CARD_OFF || stream != playback_stream) return library(stream);
    bool fresh = stream != card.stream;
    card.stream = stream;
    bool free = card.mode == CARD_ALTERNATE ? card.asks++ % 2 == 0 : stream_buffer_free(fresh);
    return free ? card.scratch.data() : nullptr;
}

extern "C" void free_audio_stream_buffer(AUDIOSTREAM* stream) {
    static auto library = real<void (*)(AUDIOSTREAM*)>("free_audio_stream_buffer");
    if (card.mode == CARD_OFF || stream != card.stream) return library(stream);
    card.queued_until += card.buffer_s;
    card.refills++;
}

extern "C" void stop_audio_stream(AUDIOSTREAM* stream) {
    static auto library = real<void (*)(AUDIOSTREAM*)>("stop_audio_stream");
    if (stream == card.stream) card.stream = nullptr;
    library(stream);
}

namespace {

std::time_t at(int h, int m, int s) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 15;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The settings of the European template, with the rate and block size given, drawing on
// the memory bitmap or the X11 window; false when that screen is not there.
bool station(benchmark::State& state, long rate, int playbuf, bool on_window) {
    screen_bench::setup();
    if (!screen_bench::draw_on(on_window)) {
        state.SkipWithError("no X11 display (DISPLAY unset)");
        return false;
    }
    DSP_SPEED = rate;
    PLAYBUF = playbuf;
    GUSTOCA = 30000;
    SPACEDELAY = 1000;
    PERIOD = 1;
    AUTORECORD = 0;
    LOOPRECORDING = 0;
    RECORD_SOURCE = 1;
    MASTER_VOLUME = WAVE_VOLUME = 12;
    LINEIN_VOLUME = 10;
    MASTER_CHANNEL = WAVE_CHANNEL = LINEIN_CHANNEL = 3;
    TXNEXT = 0;
    change_mainlenght();
    ocisti_buffere();
    work_status = WS_NO_FFT | WS_NO_DECODE;
    start_periods();  // the ticks take boundaries, as in the main loop
    speed = -1;
    tone = 0;
    onspeed = ontone = 1;
    clear_to_color(screen, COL_BG);
    card = card_model();
    card.buffer_s = (double)PLAYBUF / DSP_SPEED;
    card.buffers = std::max(2, STREAM_SAMPLES / PLAYBUF);
    card.scratch.resize(PLAYBUF);
    return true;
}

void leave_station() {
    card.mode = CARD_OFF;
    stop_playback();
    fixed_clock = 0;
    sb_dma_active = 0;
    work_status = WS_NO_FFT | WS_NO_DECODE;
    screen_bench::draw_on(screen_bench::window != nullptr);
}

// The median and the 99th percentile of the ticks' times, and beside the latter its
// target: one stream buffer's time.
void percentiles(benchmark::State& state, std::vector<double>& us, const char* name) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[std::string(name) + "_median_us"] = us[us.size() / 2];
    state.counters[std::string(name) + "_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters[std::string(name) + "_p99_target_us"] = 1e6 * PLAYBUF / DSP_SPEED;
}

enum { IDLE, RECORDING, PLAYING };
const int TICKS_PER_SECOND = 1000;  // ticks a second of this model, for the clock and the record position

void BM_Tick(benchmark::State& state) {
    const int mode = (int)state.range(0);
    if (!station(state, 11025, (int)state.range(1), state.range(2) != 0)) return;
    const std::time_t minute = at(12, 31, 0);
    fixed_clock = minute;
    set_startperiod();
    const int ticks_per_block = TICKS_PER_SECOND * PLAYBUF / (int)DSP_SPEED;
    if (mode == RECORDING) {
        work_status |= WS_RECORDING;
        sb_dma_active = 1;
        sb_curlength = main_lenght - PLAYBUF;
    }
    if (mode == PLAYING) {
        card.mode = CARD_ALTERNATE;
        work_status = play(work_status | WS_PLAYING);
    }
    std::vector<double> filled, waited;
    long i = 0;
    for (auto _ : state) {
        fixed_clock = minute + (i / TICKS_PER_SECOND) % 60;
        if (mode == RECORDING && i % ticks_per_block == 0) {
            if (sb_curlength < 2u * PLAYBUF) sb_curlength = main_lenght;
            sb_curlength -= PLAYBUF;
        }
        uint32_t before = buf_pos1;
        auto t0 = steady::now();
        kuca(1);
        double s = std::chrono::duration<double>(steady::now() - t0).count();
        state.SetIterationTime(s);
        if (mode == PLAYING && buf_pos1 == before)
            waited.push_back(s * 1e6);
        else
            filled.push_back(s * 1e6);
        i++;
    }
    percentiles(state, filled, mode == PLAYING ? "refill" : "tick");
    percentiles(state, waited, "no_free_buffer");
    if (mode == PLAYING && !filled.empty())
        state.counters["refill_ns_per_sample"] = state.counters["refill_median_us"] * 1e3 / PLAYBUF;
    state.SetLabel(state.range(2) ? "X11 window" : "memory bitmap");
    leave_station();
}

BENCHMARK(BM_Tick)
    ->ArgNames({"idle0_rec1_play2", "playbuf", "window"})
    ->ArgsProduct({{IDLE, RECORDING, PLAYING}, {256, 1024, 4096}, {0, 1}})
    ->UseManualTime()
    ->Iterations(100000);

// The card's ADC on the simulated clock: each pass hands it the samples of the
// simulated band that have arrived since the last pass.
struct adc_model {
    unsigned episode = 0;  // the sampling run being fed, 0 = none
    double since = 0;      // simulated time at which it began
    uint64_t fed = 0;      // samples handed over in this run
    uint64_t total = 0;    // in all runs
    unsigned rate = 0;
    std::vector<uint8_t> chunk = std::vector<uint8_t>(4096);
} adc;

void feed_adc() {
    unsigned rate = 0, episode = 0;
    if (!capture_wanted(&rate, &episode)) return;
    if (episode != adc.episode) {
        adc.episode = episode;
        adc.since = sim_now();
        adc.fed = 0;
        adc.rate = rate;
        std::string why;
        sim_capture_open(rate, "", "1", "", why);
    }
    uint64_t due = (uint64_t)((sim_now() - adc.since) * rate);
    while (adc.fed < due) {
        size_t n = (size_t)std::min<uint64_t>(due - adc.fed, adc.chunk.size());
        sim_capture_read(adc.chunk.data(), n);
        sbcard_feed(adc.chunk.data(), n, episode);
        adc.fed += n;
        adc.total += n;
    }
}

// Scheduling noise: now and then the main thread gets the processor back late.
struct stall_model {
    std::mt19937 rng{1};
    double chance = 0.02;  // of a pass
    double longest = 0.005;  // s
    long stalls = 0;
    double pause() {
        std::uniform_real_distribution<double> u(0, 1);
        if (u(rng) >= chance) return 0;
        stalls++;
        return u(rng) * longest;
    }
} noise;

// One pass of the main loop as far as this run needs it: the redraw after a recording
// that ended, the recording a boundary asks for, the tick, and playback in idle periods.
void session_pass(double& next_redraw, long& recordings) {
    if (work_status & WS_ENDED) {
        work_status = ws_apply(work_status & WS_NOT_ENDED);
        ispis_wave_table(work_status);
        ispis_wavea();
    }
    if (record_request) {
        record_request = false;
        if (work_status & WS_RECORDING) stop_recording();
        work_status = ws_apply(record(work_status | WS_RECORDING));
        if (work_status & WS_RECORDING) recordings++;
    }
    kuca(1);
    if (!(work_status & (WS_RECORDING | WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING)) && !keypressed())
        work_status = ws_apply(play(work_status | WS_PLAYING));
    if ((work_status & WS_PLAYING) && sim_now() >= next_redraw) {
        ispis_wavea();
        next_redraw = sim_now() + 5;
    }
}

void BM_TenMinuteSession(benchmark::State& state) {
    machine_fresh();
    if (!station(state, state.range(0), (int)state.range(1), state.range(2) != 0)) return;
    GUSTOCA = 300000;
    AUTORECORD = 1;
    start_periods();
    card.mode = CARD_STREAM;
    adc = adc_model();
    noise = stall_model();
    const std::time_t start = at(12, 0, 50);
    long passes = 0, recordings = 0;
    double real_s = 0;
    for (auto _ : state) {
        sim.start = steady::now();
        sim.idle = 0;
        double next_redraw = 0;
        while (sim_now() < 600) {
            fixed_clock = start + (std::time_t)sim_now();
            feed_adc();
            session_pass(next_redraw, recordings);
            sim.idle += idle_ns() * 1e-9 + noise.pause();
            passes++;
        }
        real_s = std::chrono::duration<double>(steady::now() - sim.start).count();
    }
    card.mode = CARD_OFF;
    state.counters["missed"] = (double)card.missed;
    state.counters["missed_target"] = 0;
    state.counters["refills"] = (double)card.refills;
    state.counters["buffer_ms"] = card.buffer_s * 1e3;
    state.counters["buffers"] = card.buffers;
    state.counters["max_gap_ms"] = card.max_gap * 1e3;
    state.counters["passes"] = (double)passes;
    state.counters["stalls"] = (double)noise.stalls;
    state.counters["recordings"] = (double)recordings;
    state.counters["recorded_s"] = adc.rate ? (double)adc.total / adc.rate : 0;
    state.counters["real_s"] = real_s;
    state.SetLabel(state.range(2) ? "X11 window" : "memory bitmap");
    if (work_status & WS_RECORDING) stop_recording();
    leave_station();
}

BENCHMARK(BM_TenMinuteSession)
    ->ArgNames({"rate", "playbuf", "window"})
    ->ArgsProduct({{11025}, {1024, 256}, {0, 1}})
    ->Args({44100, 256, 0})
    ->Args({44100, 256, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
