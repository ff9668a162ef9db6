// The card's SB Pro mixer: the record and playback settings, the state saved at start
// and restored at exit, and the mixer window with its three sliders and SAVE.
#pragma once
#include <cstdint>

extern uint16_t ioaddr;           // mixer base port from BLASTER's "A", default 0x220
extern unsigned char mixdata[10];  // registers saved at start-up

// The mixer's base in a BLASTER text: every "A" or "a" followed by hex digits sets it,
// the last wins; 0x220 when none does.
uint16_t blaster_base(const char* blaster);
void postavi_mixer(int mode);  // 0 = record setting, else playback setting
void Ppostavi_mixer();         // while the window is open
void Ppostavi_mixer2();        // when the window closes
void set_stereo();
void set_mono();
void mixer_save();
void mixer_restore();
void ispis_mixer();  // the MIXER button, released
void mixer();        // the mixer window
// A slider at (x, y); flags show elements pressed: 1 left arrow, 2 right arrow, 4 knob,
// 8 L, 0x10 R. An empty name is not drawn.
void kliznik(const char* name, int volume, int channel, int x, int y, int flags);
void zadnje(int flags);  // SAVE (1 = pressed) and EXIT
// The row handler: acts on the element under the pointer in the row whose track starts
// at y, changing volume and channel in place while the left button is held.
void promjeni(int reg, int y, int& volume, int& channel);
// SAVE: the six levels into kestra.ini; a failure is shown in the window and SAVE alone fails.
void save();
