#include "audio/mixer.h"

#include <cstdlib>

#include "core/config.h"
#include "core/quit.h"
#include "platform/bus.h"
#include "screen/grafika.h"

uint16_t ioaddr = 0x220;
unsigned char mixdata[10];

namespace {

// SB Pro mixer registers
enum {
    MIX_RESET = 0x00,
    MIX_VOICE = 0x04,
    MIX_MIC = 0x0A,
    MIX_INPUT = 0x0C,
    MIX_OUTPUT = 0x0E,
    MIX_MASTER = 0x22,
    MIX_FM = 0x26,
    MIX_CD = 0x28,
    MIX_LINE = 0x2E,
};
const int MIX_INDEX = 4, MIX_DATA = 5;  // offsets from the base port
const unsigned char SAVED_REGS[8] = {MIX_VOICE, MIX_MIC, MIX_INPUT, MIX_OUTPUT, MIX_MASTER, MIX_FM, MIX_CD, MIX_LINE};

bool blaster_missing = false;  // reported once; no mixer access during that clean-up
bool saved = false;            // mixdata holds the start-up state

bool base_usable() { return !blaster_missing && ioaddr > 0x200 && ioaddr < 0x400; }

void mixer_write(int reg, int value) {
    if (!base_usable()) return;
    port_out(ioaddr + MIX_INDEX, (uint8_t)reg);
    port_out(ioaddr + MIX_DATA, (uint8_t)value);
}

// The base from BLASTER: every "A" or "a" followed by hex digits sets it, the last wins.
void find_base() {
    if (blaster_missing) return;
    const char* blaster = std::getenv("BLASTER");
    if (!blaster) {
        blaster_missing = true;
        error_hapend("Cannot find BLASTER environment variable !!\n");
        return;
    }
    unsigned long base = 0x220;
    for (const char* p = blaster; *p; p++) {
        if (*p != 'A' && *p != 'a') continue;
        char* end;
        unsigned long v = std::strtoul(p + 1, &end, 16);
        if (end != p + 1) base = v;
    }
    ioaddr = (uint16_t)(base > 0xFFFF ? 0 : base);
}

// High nibble left, low nibble right; channel 0 mutes both.
int level(int volume, int channel) { return ((channel & 1) ? volume * 16 : 0) + ((channel & 2) ? volume : 0); }

}  // namespace

void postavi_mixer(int mode) {
    find_base();
    int line_in = mode == 0 ? LINEIN_VOLUME : 0;
    mixer_write(MIX_INPUT, (RECORD_SOURCE + 2) * 2);
    mixer_write(MIX_MASTER, level(MASTER_VOLUME, MASTER_CHANNEL));
    mixer_write(MIX_VOICE, level(WAVE_VOLUME, WAVE_CHANNEL));
    mixer_write(MIX_LINE, level(line_in, LINEIN_CHANNEL));
    mixer_write(MIX_CD, level(line_in, LINEIN_CHANNEL));
    mixer_write(MIX_MIC, LINEIN_CHANNEL ? line_in : 0);
}

void set_stereo() { mixer_write(MIX_OUTPUT, 0x22); }

void set_mono() { mixer_write(MIX_OUTPUT, 0x20); }

void mixer_save() {
    find_base();
    if (!base_usable()) return;
    for (int i = 0; i < 8; i++) {
        port_out(ioaddr + MIX_INDEX, SAVED_REGS[i]);
        mixdata[i] = port_in(ioaddr + MIX_DATA);
    }
    saved = true;
    mixer_write(MIX_RESET, 0);
}

void mixer_restore() {
    if (!saved) return;
    mixer_write(MIX_RESET, 0);
    for (int i = 0; i < 8; i++) mixer_write(SAVED_REGS[i], mixdata[i]);
}

void ispis_mixer() {
    button(COL_LIGHTGREY, 587, 227, 636, 237, -1);
    textout_ex(screen, font, "MIXER", 592, 229, COL_WHITE, -1);
}

// Not built yet: the mixer window.
void Ppostavi_mixer() {}
void Ppostavi_mixer2() {}
void mixer() {}
void save() {}
