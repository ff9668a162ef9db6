#include "audio/dcode.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <allegro.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "audio/buffers.h"
#include "audio/sample.h"
#include "core/config.h"
#include "core/status.h"
#include "dsp/spectrum.h"
#include "screen/grafika.h"
#include "screen/mouse.h"

std::vector<dcode_ping> dcode_read;
int dcode_buffer = -1;
const char* const PINGS_LOG = "pings.log";

namespace {

const double MARGIN_S = 0.05;    // noise either side of a ping that the decoder reads too
const double PICK_SPAN_S = 0.5;  // read after a pick that stands in no ping
const double LOOK_AHEAD_S = 1;   // a ping starting this soon after the pick is the pick's
const size_t LINE_CHARS = 51;    // what the "Decoded:" line holds after its label
const int LINE_X = 226, LINE_Y = 212, LINE_X2 = 638;  // after "Decoded: "

// One reading: everything the worker needs, by value, and what it hands back. The main
// thread does not touch it between the start and `done`.
struct job {
    std::vector<uint8_t> samples;
    unsigned rate = 0;
    double seed = 0;        // lpm
    long pick = -1;         // read the ping at this sample; -1 = every ping
    int buffer = -1;        // where the samples came from
    long period_utc = -1;   // log the pings with this period time; -1 = no log
    std::vector<dcode_ping> out;
    std::atomic<bool> done{false};
};

std::shared_ptr<job> running;  // the reading under way, until dcode_poll takes it
bool to_show = false;          // a finished reading waits for the waveform to be visible
bool was_recording = false;
long recording_utc = -1;       // UTC time at which the last recording started

void read_ping(job& j, const ping& p) {
    size_t margin = (size_t)(MARGIN_S * j.rate);
    size_t from = p.start > margin ? p.start - margin : 0;
    size_t to = std::min(j.samples.size(), p.start + p.width + margin);
    dcode_ping r{p, cw_decode(j.samples.data() + from, to - from, (int)j.rate, p.tone_hz, j.seed)};
    for (size_t& a : r.d.at) a += from;
    j.out.push_back(r);
}

// Appends one line with a single write, so that a crash leaves whole lines.
void log_line(const std::string& line) {
    int fd = open(PINGS_LOG, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write(fd, line.data(), line.size()) == (ssize_t)line.size();
    int err = errno;
    if (fd >= 0) close(fd);
    if (!ok) std::fprintf(stderr, "Cannot write %s: %s\n", PINGS_LOG, std::strerror(err));
}

// The worker: the pings of the samples, or the one at the pick, each read and logged.
// Signals stay with the program thread, where the interrupt and the exit paths expect them.
void work(std::shared_ptr<job> j) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::vector<ping> found = find_pings(j->samples.data(), j->samples.size(), j->rate);
    if (j->pick < 0) {
        for (const ping& p : found) read_ping(*j, p);
    } else {
        size_t pick = (size_t)j->pick, ahead = (size_t)(LOOK_AHEAD_S * j->rate);
        const ping* at = nullptr;
        for (const ping& p : found)
            if (!at && p.start + p.width > pick && p.start <= pick + ahead) at = &p;
        if (at) {
            read_ping(*j, *at);
        } else {
            ping p{};
            p.start = pick;
            p.width = std::min(j->samples.size() - std::min(pick, j->samples.size()), (size_t)(PICK_SPAN_S * j->rate));
            p.peak_db = NAN;
            p.tone_hz = strongest_tone(j->samples.data() + pick, p.width, j->rate, PASS_LO_HZ, PASS_HI_HZ).hz;
            if (p.width > 0 && p.tone_hz > 0) read_ping(*j, p);
        }
    }
    if (j->period_utc >= 0)
        for (const dcode_ping& r : j->out) log_line(pings_log_line(j->period_utc, r, (int)j->rate));
    j->done.store(true, std::memory_order_release);
}

void start(std::shared_ptr<job> j) {
    running = j;
    std::thread(work, j).detach();
}

std::shared_ptr<job> job_of_shown(long pick, long period_utc) {
    auto j = std::make_shared<job>();
    j->samples.assign(main_buffer, main_buffer + main_lenght);
    j->rate = (unsigned)DSP_SPEED;
    j->seed = (double)cw_lpm(cwspeed);
    j->pick = pick;
    j->buffer = rx_active;
    j->period_utc = period_utc;
    return j;
}

// The ping the line shows: the one at the pick, else the strongest that was read.
int best_of(const std::vector<dcode_ping>& read) {
    int best = -1;
    for (size_t i = 0; i < read.size(); i++) {
        if (read[i].d.text.empty()) continue;
        if (best < 0 || read[i].where.peak_db > read[best].where.peak_db) best = (int)i;
    }
    return best;
}

void show() {
    to_show = false;
    if (dcode_read.empty()) {
        ispis_decoded("nothing read");
        return;
    }
    int best = best_of(dcode_read);
    if (best < 0) {
        ispis_decoded("no Morse read");
        return;
    }
    ispis_decoded(dcode_line(dcode_read[best].where));
}

}  // namespace

void ispis_decoded(const std::string& text) {
    mouse_Hide();
    rectfill(screen, LINE_X, LINE_Y - 1, LINE_X2, LINE_Y + 7, COL_BG);
    textout_ex(screen, font, text.c_str(), LINE_X, LINE_Y, COL_WHITE, -1);
    mouse_Show();
}

int decode(int status) {
    if (running) return status;  // its own bit is set already
    long pick = buf[rx_active].block1 != 0 ? (long)range_start : -1;
    start(job_of_shown(pick, -1));
    ispis_wave_table(status);
    ispis_decoded("reading ...");
    return status;
}

void dcode_poll(int maska) {
    if (running && running->done.load(std::memory_order_acquire)) {
        dcode_read = std::move(running->out);
        dcode_buffer = running->buffer;
        running.reset();
        work_status = ws_apply(ws_now() & ~WS_DECODING);
        to_show = true;
        if (maska & 1) ispis_wave_table(work_status);
    }
    if (to_show && (maska & 1) && !(maska & 2) && dcode_buffer == rx_active) show();
}

void dcode_watch(bool recording) {
    bool began = recording && !was_recording, ended = was_recording && !recording;
    was_recording = recording;
    if (began) {
        recording_utc = (long)std::time(nullptr);
        if (dcode_buffer == MAIN_BUF) dcode_read.clear(), dcode_buffer = -1;
    }
    if (!ended || !DECODER || !AUTORECORD || running || rx_active != MAIN_BUF) return;
    start(job_of_shown(-1, recording_utc));
    work_status = ws_apply(ws_now() | WS_DECODING);
    ispis_wave_table(work_status);
}

std::string dcode_line(const ping& p) {
    if (dcode_buffer != rx_active) return "";
    for (const dcode_ping& r : dcode_read) {
        if (r.where.start != p.start || r.d.text.empty()) continue;
        char head[40];
        if (std::isnan(p.peak_db))
            std::snprintf(head, sizeof head, "%.0f ms  ", (double)p.width * 1000 / DSP_SPEED);
        else
            std::snprintf(head, sizeof head, "%+.0f dB %.0f ms  ", p.peak_db, (double)p.width * 1000 / DSP_SPEED);
        std::string line = head + r.d.text;
        return line.size() > LINE_CHARS ? line.substr(0, LINE_CHARS) : line;
    }
    return "";
}

std::string pings_log_line(long period_utc, const dcode_ping& r, int rate) {
    std::time_t t = (std::time_t)period_utc;
    std::tm utc;
    gmtime_r(&t, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
    char line[96];
    std::snprintf(line, sizeof line, "%s UTC %9.3f s %5.0f ms %+4.0f dB %6.1f Hz %6.0f lpm  ", when,
                  (double)r.where.start / rate, (double)r.where.width * 1000 / rate, r.where.peak_db, r.where.tone_hz,
                  r.d.speed);
    return line + r.d.text + "\n";
}

void dcode_reset() {
    running.reset();
    dcode_read.clear();
    dcode_buffer = -1;
    to_show = false;
    was_recording = false;
    recording_utc = -1;
}
