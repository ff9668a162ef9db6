/*
 * Supplies the card with samples from the chosen source on a detached thread. capture_start stores
 * the source, rate and episode and wakes thread_main, which copies them and enters run; run passes
 * chunk after chunk to sbcard_feed until still_wanted says no. capture_stop only clears a flag,
 * which the run sees between chunks. A source that fails gives way to silence, so the samples keep
 * coming. The resampler at the end stands apart from the thread and keeps its state in the
 * caller's struct.
 */
#include "platform/capture.h"

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/capture_source.h"
#include "platform/sbcard.h"

namespace {

enum source_kind { SRC_SILENCE, SRC_ALSA, SRC_WAV, SRC_SIM, SRC_UNKNOWN };
const unsigned PACE_HZ = 250;  // paced sources hand the card a chunk every 4 ms
// Holds a paced chunk for any rate below 1024250 Hz, since a chunk is rate / PACE_HZ samples.
const size_t CHUNK_MAX = 4096;

struct source_choice {
    std::string text;  // KESTRA_CAPTURE as given, for the messages
    source_kind kind;
    std::string arg;   // device or path
    std::string seed;  // KESTRA_SIM_SEED
    std::string truth; // KESTRA_SIM_TRUTH
};

// Everything the card asks for, handed over under `lock`.
struct capture_state {
    // Guards the plain fields below. The atomics are also read without it, so that a run can check
    // them between chunks.
    std::mutex lock;
    std::condition_variable wake;
    bool thread_started = false;
    std::atomic<bool> by_hand{false};
    std::atomic<bool> wanted{false};
    std::atomic<bool> running{false};  // the thread is inside a sampling run
    std::atomic<unsigned> episode{0};
    unsigned rate = 0;
    source_choice choice;
    std::string last_failure;  // the source whose failure was named last, until it works
};
capture_state* cap = new capture_state;  // lives as long as the detached thread

source_choice current_choice() {
    source_choice s;
    const char* env = std::getenv("KESTRA_CAPTURE");
    s.text = env && *env ? env : "alsa:default";
    const char* seed = std::getenv("KESTRA_SIM_SEED");
    s.seed = seed ? seed : "";
    const char* truth = std::getenv("KESTRA_SIM_TRUTH");
    s.truth = truth ? truth : "";
    s.kind = SRC_SILENCE;
    if (s.text.compare(0, 5, "alsa:") == 0) {
        s.kind = SRC_ALSA;
        s.arg = s.text.substr(5);
    } else if (s.text.compare(0, 4, "wav:") == 0) {
        s.kind = SRC_WAV;
        s.arg = s.text.substr(4);
    } else if (s.text == "sim" || s.text.compare(0, 4, "sim:") == 0) {
        s.kind = SRC_SIM;
        // "sim" and "sim:" both leave the settings empty.
        s.arg = s.text.size() > 4 ? s.text.substr(4) : "";
    } else if (s.text != "silence") {
        s.kind = SRC_UNKNOWN;
    }
    return s;
}

void report(const source_choice& s, const std::string& why) {
    std::lock_guard<std::mutex> g(cap->lock);
    // One message per source text: a source that fails at every start is named once, until it
    // opens or another one fails.
    if (cap->last_failure == s.text) return;
    cap->last_failure = s.text;
    std::fprintf(stderr, "KESTRA_CAPTURE=%s: %s; the card records silence.\n", s.text.c_str(), why.c_str());
}

void worked(const source_choice& s) {
    std::lock_guard<std::mutex> g(cap->lock);
    if (cap->last_failure == s.text) cap->last_failure.clear();
}

// Opens the source; on failure reports it and falls back to silence.
source_kind open_source(const source_choice& s, unsigned rate) {
    std::string why;
    bool ok = true;
    switch (s.kind) {
    case SRC_SILENCE: break;
    case SRC_ALSA: ok = alsa_capture_open(s.arg, rate, why); break;
    case SRC_WAV: ok = wav_capture_open(s.arg, rate, why); break;
    case SRC_SIM: ok = sim_capture_open(rate, s.arg, s.seed, s.truth, why); break;
    case SRC_UNKNOWN:
        ok = false;
        why = "not a source (alsa:DEVICE, wav:PATH, sim, sim:SETTINGS or silence)";
        break;
    }
    if (!ok) {
        report(s, why);
        return SRC_SILENCE;
    }
    worked(s);
    return s.kind;
}

void close_source(source_kind k) {
    if (k == SRC_ALSA) alsa_capture_close();
    if (k == SRC_WAV) wav_capture_close();
}

// The episode catches a stop and restart that fall within one chunk: wanted is true again by then,
// but a run begun as episode 4 sees 5 and ends, and the thread takes up the new rate and source.
bool still_wanted(unsigned episode) {
    return cap->wanted.load() && !cap->by_hand.load() && cap->episode.load() == episode;
}

void sleep_until(const timespec& t) {
    // The call returns its error instead of setting errno. As the time is absolute, going back to
    // sleep after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

timespec after(const timespec& t0, uint64_t samples, unsigned rate) {
    // Reckoned from the start of the run each time, so that the rounding does not add up: 44
    // samples at 11025 Hz are 3990929 ns, and the next chunk is worked out from 88.
    uint64_t ns = samples * 1000000000ull / rate;
    timespec t = t0;
    t.tv_sec += ns / 1000000000ull;
    t.tv_nsec += ns % 1000000000ull;
    // One carry is enough, as both parts were under a second.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// One sampling run: the source at the card's rate, chunk by chunk, until the card
// stops sampling. ALSA paces itself; the other sources follow the monotonic clock.
void run(const source_choice& choice, unsigned rate, unsigned episode) {
    source_kind kind = open_source(choice, rate);
    uint8_t chunk[CHUNK_MAX];
    // 11025 Hz gives chunks of 44 samples. Below 250 Hz the division gives 0, and without the
    // floor of 1 the run would spin on empty chunks.
    size_t paced = rate / PACE_HZ ? rate / PACE_HZ : 1;
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    uint64_t produced = 0;
    while (still_wanted(episode)) {
        long n = (long)paced;
        std::string why;
        if (kind == SRC_ALSA) {
            n = alsa_capture_read(chunk, paced, why);
        } else {
            // Waits until the last sample of the chunk is due. A thread that has fallen behind
            // finds the time already past and catches up without sleeping.
            sleep_until(after(t0, produced + paced, rate));
            if (kind == SRC_WAV) n = wav_capture_read(chunk, paced, why);
            if (kind == SRC_SIM) sim_capture_read(chunk, paced);
            if (kind == SRC_SILENCE) std::memset(chunk, 128, paced);
        }
        if (n < 0) {
            report(choice, why);
            close_source(kind);
            // Also keeps the close after the loop from closing the failed source a second time.
            kind = SRC_SILENCE;
            // The silence is paced from now: an ALSA source did not follow this clock, and the old
            // count could make it rush or stall.
            clock_gettime(CLOCK_MONOTONIC, &t0);
            produced = 0;
            continue;
        }
        sbcard_feed(chunk, (size_t)n, episode);
        produced += (uint64_t)n;
    }
    close_source(kind);
}

void thread_main() {
    for (;;) {
        std::unique_lock<std::mutex> l(cap->lock);
        // The condition is tested before the first wait, so a start that came before the thread
        // got here is not missed.
        cap->wake.wait(l, [] { return cap->wanted.load() && !cap->by_hand.load(); });
        // Copied under the lock, so that source, rate and episode belong to the same start.
        source_choice choice = cap->choice;
        unsigned rate = cap->rate, episode = cap->episode.load();
        cap->running = true;
        // Released before the run, because report and worked take the same lock and would
        // otherwise block for good.
        l.unlock();
        run(choice, rate, episode);
        cap->running = false;
    }
}

// At exit: the run ends and its source is closed before the process goes.
void quiet_at_exit() {
    cap->wanted = false;
    // Waits about 200 ms at most (100 times 2 ms), so that a source stuck in a read cannot hold up
    // the exit.
    for (int i = 0; i < 100 && cap->running; i++) {
        timespec t = {0, 2000000};
        nanosleep(&t, nullptr);
    }
}

}  // namespace

void capture_start(unsigned rate, unsigned episode) {
    source_choice choice = current_choice();  // read here, on the program thread: getenv is not thread-safe
    std::lock_guard<std::mutex> g(cap->lock);
    cap->choice = choice;
    cap->rate = rate;
    cap->episode = episode;
    cap->wanted = true;
    // The request is already stored, so capture_wanted can still tell it to whoever feeds the card
    // by hand; the thread is neither started nor woken.
    if (cap->by_hand) return;
    if (!cap->thread_started) {
        std::thread(thread_main).detach();
        cap->thread_started = true;
        std::atexit(quiet_at_exit);
    }
    cap->wake.notify_one();
}

void capture_stop() { cap->wanted = false; }

// Tries the source once without recording, so that a failure is reported ahead of the first run.
void capture_probe(unsigned rate) { close_source(open_source(current_choice(), rate)); }

void capture_by_hand(bool by_hand) { cap->by_hand = by_hand; }

bool capture_wanted(unsigned* rate, unsigned* episode) {
    std::lock_guard<std::mutex> g(cap->lock);
    if (rate) *rate = cap->rate;
    if (episode) *episode = cap->episode;
    return cap->wanted;
}

void resampler_init(resampler& r, uint32_t from, uint32_t to) {
    r.from = from;
    r.to = to;
    r.position = 0;
    r.previous = 0;
    r.primed = false;
}

// Linear interpolation between the last two inputs, with position counted in steps of 1/to of an
// input sample. From 1 to 2, the inputs 100 and 110 give 100 and 105, and 110 comes out with the
// next input. From 2 to 1, every second input gives one output. The first input only primes the
// pair; from must be above 0, or the loop would not end.
void resampler_push(resampler& r, uint8_t in, std::vector<uint8_t>& out) {
    if (!r.primed) {
        r.previous = in;
        r.primed = true;
        return;
    }
    for (; r.position < r.to; r.position += r.from)
        out.push_back((uint8_t)(r.previous + ((int)in - r.previous) * (int64_t)r.position / (int64_t)r.to));
    // What is left over carries into the next pair, so that the ratio holds exactly over a long
    // stream.
    r.position -= r.to;
    r.previous = in;
}
