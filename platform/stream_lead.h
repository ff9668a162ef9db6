// The card's stream lead-in: on the original machine a stream played two buffers of
// silence before the first buffer the program filled; on Linux the library plays the
// first buffer as soon as it is handed back, behind whatever the sound device has
// queued. The program's samples pass through here on their way to the library's buffers
// and its first sound is placed where it leaves two buffers, plus the leading silence
// before it, after the stream's opening: later if that moment has passed, never earlier.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Stream positions count the library's samples from the first buffer handed back.
struct stream_lead {
    size_t len;                  // samples a buffer
    int freq;                    // Hz
    double opened;               // when the stream opened, seconds
    bool timed;                  // shift is known: the program's first buffer came back
    double started;              // when it came back, seconds
    bool unqueued;               // the device had nothing queued then
    long shift;                  // program sample j leaves at stream position j + shift
    long taken;                  // program samples taken
    long given;                  // library buffers filled
    bool heard;                  // the program's first sound is placed
    std::vector<uint8_t> queue;  // after it: the samples for the library's next buffers
};

stream_lead lead_open(int len, int freq, double now);
// Whether the program is to fill a buffer now, given whether the library has one free:
// through the leading silence the program runs ahead of the library, so that its first
// sound is known before the library's buffer for it is filled.
bool lead_wants(const stream_lead& l, bool library_free);
bool lead_ready(const stream_lead& l);  // the library's next buffer can be filled
// The program's buffer, at `now` with `queued` seconds of sound ahead in the device, and
// `restarted`: when the first sample of the library's last write into the device's empty
// queue leaves (0 when none was seen). With nothing queued at the start, the stream's
// first sample waits for the library's next write, which `restarted` then tells.
void lead_take(stream_lead& l, const uint8_t* data, double now, double queued, double restarted);
void lead_give(stream_lead& l, uint8_t* out);  // fills the library's next buffer
