#include "platform/sound_tap.h"

#include <time.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/pttline.h"

namespace {

const int STREAMS = 4;  // more than the program ever has open

struct tapped_stream {
    const void* id;  // nullptr = free slot
    unsigned rate;
    float gain;        // the right channel's share of a full-scale sample
    double t0;         // when the stream opened
    uint64_t samples;  // filled so far
};

struct queued {
    const void* id;
    tap_chunk chunk;
};

struct tap_state {
    std::atomic<bool> on{false};
    std::mutex lock;
    tapped_stream streams[STREAMS];
    std::deque<queued> chunks;
};
tap_state& tap = *new tap_state();  // outlives exit: the band's thread may still take

tapped_stream* find(const void* id) {
    for (tapped_stream& s : tap.streams)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

void tap_listen(bool on) { tap.on = on; }

// Volume and pan as the library's mixer applies them: pan 255 is the right channel only.
void tap_stream_open(const void* stream, int freq, int vol, int pan, double now) {
    if (!tap.on || !stream || freq <= 0 || pan <= 0 || vol <= 0) return;
    std::lock_guard<std::mutex> g(tap.lock);
    tapped_stream* s = find(stream);
    if (!s) s = find(nullptr);
    if (!s) return;
    *s = {stream, (unsigned)freq, (float)(vol / 255.0 * pan / 255.0), now, 0};
}

void tap_stream_fill(const void* stream, const uint8_t* data, size_t count) {
    if (!tap.on || !data) return;
    std::lock_guard<std::mutex> g(tap.lock);
    tapped_stream* s = find(stream);
    if (!s) return;
    // A released PTT line: the tone reaches the card but not the air.
    if (pttline_keyed() == 0) {
        s->samples += count;
        return;
    }
    tap_chunk c = {s->t0 + (double)s->samples / s->rate, s->rate, std::vector<float>(count)};
    for (size_t i = 0; i < count; i++) c.right[i] = s->gain * (data[i] - 128) / 128.0f;
    s->samples += count;
    tap.chunks.push_back({stream, std::move(c)});
}

void tap_stream_close(const void* stream, double now) {
    std::lock_guard<std::mutex> g(tap.lock);
    tapped_stream* s = find(stream);
    if (!s) return;
    s->id = nullptr;
    for (auto q = tap.chunks.begin(); q != tap.chunks.end();) {
        if (q->id != stream) {
            q++;
            continue;
        }
        double left = (now - q->chunk.t) * q->chunk.rate;  // samples that left before the stop
        if (left <= 0) {
            q = tap.chunks.erase(q);
            continue;
        }
        if (left < q->chunk.right.size()) q->chunk.right.resize((size_t)left);
        q->id = nullptr;  // a later stream may reuse the address
        q++;
    }
}

std::vector<tap_chunk> tap_take(double now) {
    std::vector<tap_chunk> out;
    std::lock_guard<std::mutex> g(tap.lock);
    while (!tap.chunks.empty() && tap.chunks.front().chunk.t <= now) {
        out.push_back(std::move(tap.chunks.front().chunk));
        tap.chunks.pop_front();
    }
    return out;
}

double tap_now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
