#include "platform/stream_lead.h"

#include <algorithm>
#include <cmath>

namespace {
const uint8_t SILENCE = 128;
const long LEAD_BUFFERS = 2;
// Through the silence the program maps this far past the library: two buffers, and the
// time the library's mixing thread may take to its next write (16 ms) at the most.
const long AHEAD_BUFFERS = 2;
const double AHEAD_S = 0.02;

long shift_for(const stream_lead& l, double first_leaves) {
    return std::lround((l.opened - first_leaves) * l.freq) + LEAD_BUFFERS * (long)l.len;
}
}  // namespace

stream_lead lead_open(int len, int freq, double now) {
    return {(size_t)len, freq, now, false, 0.0, false, 0, 0, 0, false, {}};
}

bool lead_wants(const stream_lead& l, bool library_free) {
    if (!l.timed) return library_free;
    if (l.heard) return library_free && l.queue.size() < l.len;
    return l.taken + l.shift < (l.given + AHEAD_BUFFERS) * (long)l.len + std::lround(AHEAD_S * l.freq);
}

// Before the first sound a buffer is filled with silence only where the program's
// samples are known to be silence.
bool lead_ready(const stream_lead& l) {
    if (l.heard) return l.queue.size() >= l.len;
    return l.timed && l.taken + l.shift >= (l.given + 1) * (long)l.len;
}

// The stream starts playing at the first buffer handed back, which follows at once; a
// sample placed at stream position x then leaves after the device's queue and x samples.
void lead_take(stream_lead& l, const uint8_t* data, double now, double queued, double restarted) {
    long len = (long)l.len;
    if (!l.timed) {
        l.timed = true;
        l.started = now;
        l.unqueued = queued <= 0;
        l.shift = shift_for(l, now + queued);
    }
    const uint8_t* end = data + len;
    const uint8_t* sound = l.heard ? data : std::find_if(data, end, [](uint8_t s) { return s != SILENCE; });
    if (!l.heard && sound < end) {
        l.heard = true;
        // Only a restart within the mixing thread's period can be the stream's own.
        if (l.unqueued && restarted > l.started && restarted <= l.started + AHEAD_S) l.shift = shift_for(l, restarted);
        long at = std::max(l.taken + (sound - data) + l.shift, l.given * len);
        l.queue.assign((size_t)(at - l.given * len), SILENCE);
    }
    if (l.heard) l.queue.insert(l.queue.end(), sound, end);
    l.taken += len;
}

void lead_give(stream_lead& l, uint8_t* out) {
    if (l.heard) {
        std::copy_n(l.queue.begin(), l.len, out);
        l.queue.erase(l.queue.begin(), l.queue.begin() + (long)l.len);
    } else {
        std::fill_n(out, l.len, SILENCE);
    }
    l.given++;
}
