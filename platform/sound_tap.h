// What leaves the sound card's right channel, where the transmitter's audio input is
// wired: the program's stream calls pass through here on their way to the graphics
// library, and the simulated band takes the samples as their time to leave comes.
// Only what leaves while the transmitter is keyed counts: while the PTT line is keyed, or
// always when the program drives none (the transmitter keys itself by VOX). Off until a
// listener switches it on; the stream calls then only copy a buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A stretch of the right channel: sample i leaves at `t` + i / `rate`.
struct tap_chunk {
    double t;                  // seconds since the epoch, wall clock
    unsigned rate;             // Hz
    std::vector<float> right;  // -1..1
};

void tap_listen(bool on);
// The stream side, at the wall-clock time `now`: a stream opens (volume and pan 0..255,
// as the library takes them), one of its buffers is filled, it stops. A sample leaves
// `count` / rate after the one before it, from the stream's opening on; what a stopped
// stream had queued never leaves.
void tap_stream_open(const void* stream, int freq, int vol, int pan, double now);
void tap_stream_fill(const void* stream, const uint8_t* data, size_t count);
void tap_stream_close(const void* stream, double now);
// The listener's side: the chunks that have begun to leave by `now`, oldest first.
std::vector<tap_chunk> tap_take(double now);
double tap_now();  // the wall clock, seconds since the epoch
