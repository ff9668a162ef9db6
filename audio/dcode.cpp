#include "audio/dcode.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <thread>

#include "audio/buffers.h"
#include "audio/sample.h"
#include "core/config.h"
#include "core/status.h"
#include "core/tick.h"
#include "dsp/spectrum.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/pings.h"

std::vector<dcode_ping> dcode_read;
int dcode_buffer = -1;
const char* const PINGS_LOG = "pings.log";

namespace {

const double MARGIN_S = 0.05;    // noise either side of a ping that the decoder reads too
const double PICK_SPAN_S = 0.5;  // read after a pick that stands in no ping
const double LOOK_AHEAD_S = 1;   // a ping starting this soon after the pick is the pick's
const size_t LINE_CHARS = 51;    // what the "Decoded:" line holds after its label
const int LINE_X = 226, LINE_Y = 212, LINE_X2 = 638;  // after "Decoded: "

// One job of the worker: everything it needs, the samples copied, and what it hands back. The
// program thread does not touch it between the start and `done`.
struct job {
    std::shared_ptr<std::vector<uint8_t>> samples;
    unsigned rate = 0;
    double seed = 0;        // lpm
    bool read = false;      // the pings are read; else only found
    bool count = false;     // their number goes on the help line
    long pick = -1;         // read the ping at this sample; -1 = every ping
    int buffer = -1;        // where the samples came from
    long period_utc = -1;   // log the pings with this period time; -1 = no log
    std::vector<ping> found;
    std::vector<dcode_ping> out;
    std::atomic<bool> done{false};
};

// Started, in order; taken from the front as they finish, so that a later job's results
// win. The worker of each holds its own reference.
std::deque<std::shared_ptr<job>> jobs;
// The memory of the last copy, used again while no job is under way: a fresh 6.8 MB copy
// costs the program thread its page faults too, 5 ms against 1 ms.
std::shared_ptr<std::vector<uint8_t>> kept;
std::string line_to_show;    // a finished reading's line, waiting for the waveform to be visible
bool to_show = false;
long count_to_show = -1;     // pings found at a recording's end, waiting for the main screen
bool was_recording = false;
long recording_utc = -1;     // UTC time at which the last recording started

void read_ping(job& j, const ping& p) {
    const std::vector<uint8_t>& s = *j.samples;
    size_t margin = (size_t)(MARGIN_S * j.rate);
    size_t from = p.start > margin ? p.start - margin : 0;
    size_t to = std::min(s.size(), p.start + p.width + margin);
    dcode_ping r{p, cw_decode(s.data() + from, to - from, (int)j.rate, p.tone_hz, j.seed)};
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

// The pick's ping: the one found at the pick or starting soon after it, else the half
// second from the pick at its strongest tone.
void read_at_pick(job& j) {
    const std::vector<uint8_t>& s = *j.samples;
    size_t pick = (size_t)j.pick, ahead = (size_t)(LOOK_AHEAD_S * j.rate);
    for (const ping& p : j.found)
        if (p.start + p.width > pick && p.start <= pick + ahead) return read_ping(j, p);
    ping p{};
    p.start = pick;
    p.width = std::min(s.size() - std::min(pick, s.size()), (size_t)(PICK_SPAN_S * j.rate));
    p.peak_db = NAN;
    p.tone_hz = strongest_tone(s.data() + pick, p.width, j.rate, PASS_LO_HZ, PASS_HI_HZ).hz;
    if (p.width > 0 && p.tone_hz > 0) read_ping(j, p);
}

// The worker: the pings of the samples, each read and logged when the job says so.
void work(std::shared_ptr<job> j) {
    j->found = find_pings(j->samples->data(), j->samples->size(), j->rate);
    if (j->read && j->pick < 0)
        for (const ping& p : j->found) read_ping(*j, p);
    else if (j->read)
        read_at_pick(*j);
    if (j->period_utc >= 0)
        for (const dcode_ping& r : j->out) log_line(pings_log_line(j->period_utc, r, (int)j->rate));
    j->done.store(true, std::memory_order_release);
}

// The thread starts with every signal blocked: they stay with the program thread, where
// the interrupt and the exit paths expect them.
void start(std::shared_ptr<job> j) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread(work, j).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A job over `n` samples of buffer k, copied: the program goes on writing its buffers.
std::shared_ptr<job> job_of(int k, const unsigned char* samples, uint32_t n) {
    if (!jobs.empty() || !kept) kept = std::make_shared<std::vector<uint8_t>>();
    kept->assign(samples, samples + n);
    auto j = std::make_shared<job>();
    j->samples = kept;
    j->rate = (unsigned)DSP_SPEED;
    j->seed = (double)cw_lpm(cwspeed);
    j->buffer = k;
    return j;
}

bool reading() {
    for (const auto& j : jobs)
        if (j->read) return true;
    return false;
}

// "+7 dB 320 ms  OK1DEF YU7QXZ 26", the text cut so that `tail` fits after it.
std::string line_of(const dcode_ping& r, const std::string& tail) {
    const ping& p = r.where;
    char head[40];
    if (std::isnan(p.peak_db))
        std::snprintf(head, sizeof head, "%.0f ms  ", (double)p.width * 1000 / DSP_SPEED);
    else
        std::snprintf(head, sizeof head, "%+.0f dB %.0f ms  ", p.peak_db, (double)p.width * 1000 / DSP_SPEED);
    std::string line = head + r.d.text;
    line.resize(std::min(line.size(), LINE_CHARS - std::min(LINE_CHARS, tail.size())));
    return line + tail;
}

// The strongest ping with a text, or -1.
int best_of(const std::vector<dcode_ping>& read) {
    int best = -1;
    for (size_t i = 0; i < read.size(); i++) {
        if (read[i].d.text.empty()) continue;
        if (best < 0 || read[i].where.peak_db > read[best].where.peak_db) best = (int)i;
    }
    return best;
}

// A reading of every ping replaces what the buffer had; the ping at a pick replaces or
// joins its own, so that n and b still find the others' texts.
void take_reading(job& j) {
    if (j.pick < 0 || j.buffer != dcode_buffer) {
        dcode_read = j.out;
    } else {
        for (const dcode_ping& r : j.out) {
            auto at = std::find_if(dcode_read.begin(), dcode_read.end(),
                                   [&](const dcode_ping& o) { return o.where.start >= r.where.start; });
            if (at != dcode_read.end() && at->where.start == r.where.start)
                *at = r;
            else
                dcode_read.insert(at, r);
        }
    }
    dcode_buffer = j.buffer;
    to_show = true;
    int shown = -1;
    if (j.pick < 0) {
        shown = best_of(dcode_read);
    } else if (!j.out.empty() && !j.out[0].d.text.empty()) {
        for (size_t i = 0; i < dcode_read.size(); i++)
            if (dcode_read[i].where.start == j.out[0].where.start) shown = (int)i;
    }
    line_to_show = j.out.empty() ? "nothing read" : shown < 0 ? "no Morse read" : line_of(dcode_read[shown], "");
}

}  // namespace

void ispis_decoded(const std::string& text) {
    mouse_Hide();
    rectfill(screen, LINE_X, LINE_Y - 1, LINE_X2, LINE_Y + 7, COL_BG);
    textout_ex(screen, font, text.c_str(), LINE_X, LINE_Y, COL_WHITE, -1);
    mouse_Show();
}

int decode(int status) {
    if (reading()) return status;  // its own bit is set already
    auto j = job_of(rx_active, main_buffer, main_lenght);
    j->read = true;
    j->pick = buf[rx_active].block1 != 0 ? (long)range_start : -1;
    jobs.push_back(j);
    start(j);
    ispis_wave_table(status);
    ispis_decoded("reading ...");
    return status;
}

void dcode_poll(int maska) {
    bool read = false;
    while (!jobs.empty() && jobs.front()->done.load(std::memory_order_acquire)) {
        job& j = *jobs.front();
        if (j.read) take_reading(j), read = true;
        if (j.count) count_to_show = (long)j.found.size();
        jobs.pop_front();
    }
    if (read && !reading()) {
        work_status = ws_apply(ws_now() & ~WS_DECODING);
        if (maska & 1) ispis_wave_table(work_status);
    }
    if (count_to_show >= 0 && (maska & 1)) {
        pings_count((size_t)count_to_show);
        count_to_show = -1;
    }
    if (to_show && (maska & 1) && !(maska & 2) && dcode_buffer == rx_active) {
        ispis_decoded(line_to_show);
        to_show = false;
    }
}

void dcode_watch(bool recording) {
    bool began = recording && !was_recording, ended = was_recording && !recording;
    was_recording = recording;
    if (began) {
        recording_utc = (long)std::time(nullptr);
        if (dcode_buffer == MAIN_BUF) dcode_read.clear(), dcode_buffer = -1;
        // The copy's memory, touched now, while no stream plays, rather than at the end.
        if (pings_on() && !kept) kept = std::make_shared<std::vector<uint8_t>>(main_alloc);
    }
    bool count = pings_on(), read = DECODER && AUTORECORD;
    if (!ended || (!count && !read)) return;
    auto j = job_of(MAIN_BUF, buf[MAIN_BUF].handler, buf[MAIN_BUF].duzina);
    j->count = count;
    j->read = read;
    j->period_utc = read ? recording_utc : -1;
    jobs.push_back(j);
    start(j);
    if (!read) return;
    work_status = ws_apply(ws_now() | WS_DECODING);
    ispis_wave_table(work_status);
}

std::vector<ping> find_pings_fed() {
    auto j = job_of(rx_active, main_buffer, main_lenght);
    start(j);
    while (!j->done.load(std::memory_order_acquire)) rest_fed(1);
    return std::move(j->found);
}

std::string dcode_line(const ping& p, const std::string& tail) {
    if (dcode_buffer != rx_active) return "";
    for (const dcode_ping& r : dcode_read)
        if (r.where.start == p.start && !r.d.text.empty()) return line_of(r, tail);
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
    jobs.clear();
    kept.reset();  // a job still running keeps its own copy
    line_to_show.clear();
    count_to_show = -1;
    dcode_read.clear();
    dcode_buffer = -1;
    to_show = false;
    was_recording = false;
    recording_utc = -1;
}
