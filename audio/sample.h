// Playback of the active buffer through the library's audio stream, with the "Play
// speed", "Play tone" and "Dcode spd." controls (the last inert unless Decoder=1); the
// stream's samples come from the playback fill (audio/playfill).
#pragma once
#include "audio/playfill.h"

struct AUDIOSTREAM;  // the library's stream, opened and stopped only here

extern AUDIOSTREAM* playback_stream;  // exists from PLAY or PICK to their stop
extern int cwspeed;                   // decode speed setting, -46..33: cw_lpm(cwspeed) lpm

int play(int status);   // status with 0x004 set; plays the active buffer from sample 0
int range(int status);  // status with 0x020 set; plays it from the pick pointer
void stop_playback();   // stops and forgets the playback stream if it exists
void sample_reset();    // speed and tone at normal and switched on, the sine read from its start
int speed_left(int value);
int speed_right(int value);
int speed_somewhere();  // drags the knob; speed follows at once
int tone_left(int value);
int tone_right(int value);
int tone_somewhere();
int cwspeed_left(int value);
int cwspeed_right(int value);
int cwspeed_somewhere();
long cw_lpm(int c);  // the decode speed in lpm that the setting c shows and seeds
// flags: 1 "<" pressed, 2 ">" pressed, 4 knob pressed, 8 switch (or GO) pressed, 0 released.
// ispis_tone also rebuilds the sine table for a tone other than 0.
void ispis_speed(int value, int flags);
void ispis_tone(int value, int flags);
void ispis_cwspeed(int value, int flags);
