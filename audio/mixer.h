// The card's SB Pro mixer: the record and playback settings, the state saved at start
// and restored at exit, and the mixer window with its three sliders and SAVE.
#pragma once
#include <cstdint>

extern uint16_t ioaddr;           // mixer base port from BLASTER's "A", default 0x220
extern unsigned char mixdata[10];  // registers saved at start-up

void postavi_mixer(int mode);  // 0 = record setting, else playback setting
void Ppostavi_mixer();         // while the window is open
void Ppostavi_mixer2();        // when the window closes
void set_stereo();
void set_mono();
void mixer_save();
void mixer_restore();
void ispis_mixer();  // the MIXER button, released
void mixer();        // the mixer window
void save();         // SAVE: the six levels into kestra.ini
