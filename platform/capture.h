// Where the card's ADC gets its audio, chosen by KESTRA_CAPTURE: "alsa:DEVICE" (the
// default, alsa:default), "wav:PATH", "sim" or "sim:SETTINGS" (the simulated band, see
// platform/capture_sim.h) or "silence". While the
// card samples, a capture thread feeds it in real time at the card's rate. A source
// that cannot be opened, or fails while recording, gives silence and one line on
// standard error that names it and the reason; the program goes on.
#pragma once

// Card side, with the bus held: sampling run `episode` begins at `rate` Hz, or ends.
void capture_start(unsigned rate, unsigned episode);
void capture_stop();

// Start-up: opens the source once and closes it, so that a failure is seen in the
// terminal before the window opens.
void capture_probe(unsigned rate);

// Tests: true = no capture thread; the test feeds the card with sbcard_feed itself.
void capture_by_hand(bool by_hand);
// The sampling run the card asks for now: false when it samples nothing.
bool capture_wanted(unsigned* rate, unsigned* episode);
