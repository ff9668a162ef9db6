// The tick's cost and whether it keeps the playback stream fed.
//
// BM_Tick: the processor time of one kuca(1), median and 99th percentile in µs, at
// 11025 Hz with PLAYBUF 1024: idle, recording (the position moves one block every
// 93 ticks, as at about 1000 passes a second), and playing (a tick that refills a
// stream buffer, and a tick that finds none free).
//
// BM_TenMinuteSession: ten minutes of 1.0-minute periods with AutoRecord on, playback
// started in every idle period and a full waveform redraw every 5 s at
// PixelDensity=300000, run faster than real time. Simulated time is the processor time
// the program spends plus 0.9 ms for each pass of the stand-in main loop, the pause
// its cpu_idle() would take, which is not slept; the clock the tick reads follows it.
// The playback stream is served by a model of the card in simulated time: it plays one
// buffer every PLAYBUF / DSP_SPEED seconds, offers a free buffer when at most one filled
// buffer is left ahead (double buffering), and counts the buffer times it had nothing
// to play: "missed" is the number of stream buffers not refilled in time (target 0);
// "max_gap_ms" is the longest wait between two chances to refill, "recordings" the
// recordings the periods started.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "audio/buffers.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/cpu.h"
#include "screen/grafika.h"
#include "screen/wave.h"
#include "tests/headless_allegro.h"
#include "transmit/tx.h"

namespace {

using steady = std::chrono::steady_clock;

struct sim_clock {
    steady::time_point start;
    double idle = 0;  // seconds of passes' pauses, counted and not slept
} sim;

double sim_now() { return std::chrono::duration<double>(steady::now() - sim.start).count() + sim.idle; }

struct card_model {
    bool on = false;
    AUDIOSTREAM* stream = nullptr;  // the playback stream it serves
    double buffer_s = 0;            // one stream buffer's time
    double queued_until = 0;        // simulated time up to which sound is filled
    double last_ask = 0, max_gap = 0;
    long missed = 0, refills = 0;
    std::vector<unsigned char> scratch;
} card;

template <typename F>
F real(const char* name) {
    return (F)dlsym(RTLD_NEXT, name);
}

}  // namespace

// The stream calls of the library, served by the card model while it is on.
extern "C" void* get_audio_stream_buffer(AUDIOSTREAM* stream) {
    static auto library = real<void* (*)(AUDIOSTREAM*)>("get_audio_stream_buffer");
    if (!card.on || stream != playback_stream) return library(stream);
    double now = sim_now();
    if (stream != card.stream) {
        card.stream = stream;
        card.queued_until = card.last_ask = now;
    }
    card.max_gap = std::max(card.max_gap, now - card.last_ask);
    card.last_ask = now;
    if (now > card.queued_until) {
        card.missed += (long)std::ceil((now - card.queued_until) / card.buffer_s);
        card.queued_until = now;
    }
    return card.queued_until - now <= card.buffer_s ? card.scratch.data() : nullptr;
}

extern "C" void free_audio_stream_buffer(AUDIOSTREAM* stream) {
    static auto library = real<void (*)(AUDIOSTREAM*)>("free_audio_stream_buffer");
    if (!card.on || stream != card.stream) return library(stream);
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

// The settings of the European template, with the rate and block size given.
void station(long rate, int playbuf) {
    setenv("KESTRA_CAPTURE", "silence", 0);  // the emulated card records silence
    setenv("KESTRA_MIXER", "none", 0);       // and keeps its mixer levels to itself
    start_headless_allegro();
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
    if (!alociraj_buffere()) std::abort();
    ocisti_buffere();
    change_mainlenght();
    work_status = WS_NO_FFT | WS_NO_DECODE;
    start_periods();  // the ticks take boundaries, as in the main loop
    speed = -1;
    tone = 0;
    onspeed = ontone = 1;
    clear_to_color(screen, COL_BG);
}

void leave_station() {
    stop_playback();
    fixed_clock = 0;
    sb_dma_active = 0;
    work_status = WS_NO_FFT | WS_NO_DECODE;
    free_buffere();
}

void percentiles(benchmark::State& state, std::vector<double>& us, const char* name) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[std::string(name) + "_median_us"] = us[us.size() / 2];
    state.counters[std::string(name) + "_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

enum { IDLE, RECORDING, PLAYING };
const int TICKS_PER_SECOND = 1000;  // the main loop's rate with its 0.9 ms pauses

void BM_Tick(benchmark::State& state) {
    const int mode = (int)state.range(0);
    station(11025, 1024);
    const std::time_t minute = at(12, 31, 0);
    fixed_clock = minute;
    set_startperiod();
    const int ticks_per_block = TICKS_PER_SECOND * PLAYBUF / (int)DSP_SPEED;
    if (mode == RECORDING) {
        work_status |= WS_RECORDING;
        sb_dma_active = 1;
        sb_curlength = main_lenght - PLAYBUF;
    }
    if (mode == PLAYING) work_status = play(work_status | WS_PLAYING);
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
        if (mode == PLAYING && buf_pos1 == before) {
            waited.push_back(s * 1e6);
            work_status = play(work_status | WS_PLAYING);  // a fresh stream offers buffers again
        } else {
            filled.push_back(s * 1e6);
        }
        i++;
    }
    percentiles(state, filled, mode == PLAYING ? "refill" : "tick");
    percentiles(state, waited, "no_free_buffer");
    leave_station();
}

BENCHMARK(BM_Tick)->ArgName("idle0_rec1_play2")->DenseRange(IDLE, PLAYING)->UseManualTime()->Iterations(200000);

// One pass of the main loop as far as this run needs it: the redraw after a recording
// that ended, the key "r" the tick queues, the tick, and playback in idle periods.
void session_pass(double& next_redraw, long& recordings) {
    if (work_status & WS_ENDED) {
        work_status = ws_apply(work_status & WS_NOT_ENDED);
        ispis_wave_table(work_status);
        ispis_wavea();
    }
    if (keypressed() && (kkk = readkey()) == KC_R) {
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
    station(state.range(0), (int)state.range(1));
    cpu_init();
    GUSTOCA = 300000;
    AUTORECORD = 1;
    start_periods();
    card = card_model();
    card.on = true;
    card.buffer_s = (double)PLAYBUF / DSP_SPEED;
    card.scratch.resize(PLAYBUF);
    const std::time_t start = at(12, 0, 50);
    long passes = 0, recordings = 0;
    double real_s = 0;
    for (auto _ : state) {
        sim.start = steady::now();
        sim.idle = 0;
        double next_redraw = 0;
        while (sim_now() < 600) {
            fixed_clock = start + (std::time_t)sim_now();
            session_pass(next_redraw, recordings);
            sim.idle += 0.0009;
            passes++;
        }
        real_s = std::chrono::duration<double>(steady::now() - sim.start).count();
    }
    card.on = false;
    state.counters["missed"] = (double)card.missed;
    state.counters["refills"] = (double)card.refills;
    state.counters["buffer_ms"] = card.buffer_s * 1e3;
    state.counters["max_gap_ms"] = card.max_gap * 1e3;
    state.counters["passes"] = (double)passes;
    state.counters["recordings"] = (double)recordings;
    state.counters["real_s"] = real_s;
    if (work_status & WS_RECORDING) stop_recording();
    leave_station();
}

BENCHMARK(BM_TenMinuteSession)
    ->ArgNames({"rate", "playbuf"})
    ->Args({11025, 1024})
    ->Args({11025, 256})
    ->Args({44100, 256})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
