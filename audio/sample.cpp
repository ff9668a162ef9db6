#include "audio/sample.h"

AUDIOSTREAM* playback_stream = nullptr;
int speed = 0, onspeed = 1;
int tone = 0, ontone = 1;
int cwspeed = -4;

// Not built yet: playback.
int play(int status) { return status & ~0x004; }
int range(int status) { return status & ~0x020; }
void stop_playback() {
    if (playback_stream) stop_audio_stream(playback_stream);
    playback_stream = nullptr;
}
void puni_playback(unsigned char*) {}
int speed_left(int value) { return value; }
int speed_right(int value) { return value; }
int speed_somewhere() { return speed; }
int tone_left(int value) { return value; }
int tone_right(int value) { return value; }
int tone_somewhere() { return tone; }
void ispis_speed(int, int) {}
void ispis_tone(int, int) {}
void ispis_cwspeed(int, int) {}
