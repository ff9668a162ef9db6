// The program's four stream calls, redirected here by the linker (--wrap) on their way to
// the graphics library, so that the sound tap sees what goes out.
#include <allegro.h>

#include "platform/sound_tap.h"

extern "C" {
AUDIOSTREAM* __real_play_audio_stream(int len, int bits, int stereo, int freq, int vol, int pan);
void* __real_get_audio_stream_buffer(AUDIOSTREAM* stream);
void __real_free_audio_stream_buffer(AUDIOSTREAM* stream);
void __real_stop_audio_stream(AUDIOSTREAM* stream);

namespace {
// The buffer each open stream handed out last, until it is handed back.
struct lent {
    AUDIOSTREAM* stream;
    unsigned char* data;
    int len;
};
lent lent_buffers[4];

lent* slot_of(AUDIOSTREAM* stream) {
    for (lent& l : lent_buffers)
        if (l.stream == stream) return &l;
    return nullptr;
}
}  // namespace

AUDIOSTREAM* __wrap_play_audio_stream(int len, int bits, int stereo, int freq, int vol, int pan) {
    AUDIOSTREAM* s = __real_play_audio_stream(len, bits, stereo, freq, vol, pan);
    // The program's streams are 8-bit mono; others are not heard.
    if (s && bits == 8 && !stereo) tap_stream_open(s, freq, vol, pan, tap_now());
    return s;
}

void* __wrap_get_audio_stream_buffer(AUDIOSTREAM* stream) {
    void* p = __real_get_audio_stream_buffer(stream);
    lent* l = p ? slot_of(stream) : nullptr;
    if (p && !l) l = slot_of(nullptr);
    if (l) *l = {stream, (unsigned char*)p, stream->len};
    return p;
}

void __wrap_free_audio_stream_buffer(AUDIOSTREAM* stream) {
    lent* l = slot_of(stream);
    if (l && l->data) {
        tap_stream_fill(stream, l->data, (size_t)l->len);
        l->data = nullptr;
    }
    __real_free_audio_stream_buffer(stream);
}

void __wrap_stop_audio_stream(AUDIOSTREAM* stream) {
    tap_stream_close(stream, tap_now());
    if (lent* l = slot_of(stream)) *l = {nullptr, nullptr, 0};
    __real_stop_audio_stream(stream);
}
}
