// The FFT view, with Decoder=1: the power spectrum of the shown buffer from the pick pointer
// (0.5 s), or of the marked block, drawn in the waveform panel with the strongest tone
// marked and read out; FFT again, STOP, Esc or anything that redraws the waveform ends it.
#pragma once

extern bool fft_shown;   // the panel shows the spectrum
extern double fft_tone;  // Hz of the strongest tone shown, 0 = none

// FFT: status with 0x008 set. Shows the spectrum and returns the status with 0x008, or,
// when it is shown already, brings the waveform back and returns it without.
int fft(int status);
// The waveform panel is drawn again: the spectrum is gone (the main loop then clears 0x008).
void fft_forget();
