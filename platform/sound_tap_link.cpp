// The program's four stream calls, redirected here by the linker (--wrap) on their way to
// the graphics library: each of the program's streams gets the card's lead-in (two
// buffers of silence before its first, counted from its opening), and the sound tap sees
// what goes out and when it leaves.
#include <allegro.h>

#include <vector>

#include "platform/output_queue.h"
#include "platform/sound_tap.h"
#include "platform/stream_lead.h"

extern "C" {
AUDIOSTREAM* __real_play_audio_stream(int len, int bits, int stereo, int freq, int vol, int pan);
void* __real_get_audio_stream_buffer(AUDIOSTREAM* stream);
void __real_free_audio_stream_buffer(AUDIOSTREAM* stream);
void __real_stop_audio_stream(AUDIOSTREAM* stream);

namespace {
// An open stream of the program: the library's free buffer it holds until it can be
// filled, and the program's own buffer, lent instead of the library's.
struct lent {
    AUDIOSTREAM* stream;
    int vol, pan;
    unsigned char* held;
    stream_lead lead;
    std::vector<uint8_t> program;
};
lent lent_buffers[4];

lent* slot_of(AUDIOSTREAM* stream) {
    for (lent& l : lent_buffers)
        if (l.stream == stream) return &l;
    return nullptr;
}

// Hands the held buffer back to the library, filled; the first starts the stream, whose
// position 0 leaves once the device's queue has.
void give(lent& l) {
    if (l.lead.given == 0) tap_stream_open(l.stream, l.lead.freq, l.vol, l.pan, tap_now() + output_queued());
    lead_give(l.lead, l.held);
    tap_stream_fill(l.stream, l.held, l.lead.len);
    l.held = nullptr;
    __real_free_audio_stream_buffer(l.stream);
}
}  // namespace

// The program's streams are 8-bit mono; others pass as they are.
AUDIOSTREAM* __wrap_play_audio_stream(int len, int bits, int stereo, int freq, int vol, int pan) {
    double now = tap_now();
    AUDIOSTREAM* s = __real_play_audio_stream(len, bits, stereo, freq, vol, pan);
    lent* l = s && bits == 8 && !stereo ? slot_of(nullptr) : nullptr;
    if (l) *l = {s, vol, pan, nullptr, lead_open(len, freq, now), std::vector<uint8_t>((size_t)len)};
    return s;
}

// Fills the library's free buffers from what the lead holds, then lends the program a
// buffer if the lead wants one.
void* __wrap_get_audio_stream_buffer(AUDIOSTREAM* stream) {
    lent* l = slot_of(stream);
    if (!l) return __real_get_audio_stream_buffer(stream);
    for (;;) {
        if (!l->held) l->held = (unsigned char*)__real_get_audio_stream_buffer(stream);
        if (!l->held || !lead_ready(l->lead)) break;
        give(*l);
    }
    return lead_wants(l->lead, l->held != nullptr) ? l->program.data() : nullptr;
}

void __wrap_free_audio_stream_buffer(AUDIOSTREAM* stream) {
    lent* l = slot_of(stream);
    if (!l) {
        __real_free_audio_stream_buffer(stream);
        return;
    }
    lead_take(l->lead, l->program.data(), tap_now(), output_queued(), output_restarted());
    if (l->held && lead_ready(l->lead)) give(*l);
}

void __wrap_stop_audio_stream(AUDIOSTREAM* stream) {
    tap_stream_close(stream, tap_now());
    if (lent* l = slot_of(stream)) *l = {};
    __real_stop_audio_stream(stream);
}
}
