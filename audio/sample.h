// Playback of the active buffer through the library's audio stream, slowed down by an
// integer factor and shifted in pitch, with the speed, tone and decode-speed controls.
#pragma once
#include <allegro.h>

extern AUDIOSTREAM* playback_stream;  // exists from PLAY or PICK to their stop
extern int speed, onspeed;            // playback speed step and its on/off
extern int tone, ontone;              // playback tone step and its on/off
extern int cwspeed;                   // decode speed (inert)

int play(int status);   // status with 0x004 set; returns the new work_status
int range(int status);  // status with 0x020 set; returns the new work_status
void stop_playback();   // stops and forgets the playback stream if it exists
void puni_playback(unsigned char* out);  // fills PLAYBUF samples
int speed_left(int value);
int speed_right(int value);
int speed_somewhere();
int tone_left(int value);
int tone_right(int value);
int tone_somewhere();
void ispis_speed(int value, int look);  // look 8 = pressed, 0 = normal
void ispis_tone(int value, int look);
void ispis_cwspeed(int value, int look);
