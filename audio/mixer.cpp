/*
 * Programs the sound card's mixer through an index port and a data port, and runs the window that
 * changes its volumes. mixer_save must come first: it reads the start-up registers and sets saved,
 * and until then mixer_write drops what it is given. postavi_mixer turns the shared volume and
 * channel settings into register values, and mixer_restore puts the saved ones back. The window's
 * loop hands a pressed row to promjeni, which changes the settings in place and reapplies them
 * through Ppostavi_mixer.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/config.h"
#include "core/keycodes.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/bus.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/wave.h"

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
// The order is also the order of the values in mixdata, so saving and restoring must walk the same
// list.
const unsigned char SAVED_REGS[8] = {MIX_VOICE, MIX_MIC, MIX_INPUT, MIX_OUTPUT, MIX_MASTER, MIX_FM, MIX_CD, MIX_LINE};

bool blaster_missing = false;  // reported once; no mixer access during that clean-up
// mixdata holds the start-up state; until then (a start-up that fails earlier) the
// mixer is neither looked for nor set, also not by the clean-up's stop_recording.
bool saved = false;

// Both limits are exclusive, so the base 0 that blaster_base returns for an oversized number is
// refused as well.
bool base_usable() { return !blaster_missing && ioaddr > 0x200 && ioaddr < 0x400; }

void mixer_write(int reg, int value) {
    if (!saved || !base_usable()) return;
    // The register number has to be written before its value: with base 0x220 the number goes to
    // port 0x224 and the value to 0x225.
    port_out(ioaddr + MIX_INDEX, (uint8_t)reg);
    port_out(ioaddr + MIX_DATA, (uint8_t)value);
}

void find_base() {
    if (blaster_missing) return;
    const char* blaster = std::getenv("BLASTER");
    if (!blaster) {
        // Set before the error is reported, so that mixer calls made during the clean-up find the
        // flag and do nothing.
        blaster_missing = true;
        error_hapend("Cannot find BLASTER environment variable !!\n");
        return;
    }
    ioaddr = blaster_base(blaster);
}

// High nibble left, low nibble right; channel 0 mutes both.
int level(int volume, int channel) { return ((channel & 1) ? volume * 16 : 0) + ((channel & 2) ? volume : 0); }

}  // namespace

uint16_t blaster_base(const char* blaster) {
    unsigned long base = 0x220;
    for (const char* p = blaster; *p; p++) {
        if (*p != 'A' && *p != 'a') continue;
        char* end;
        unsigned long v = std::strtoul(p + 1, &end, 16);
        // When no hex digits follow the letter, strtoul leaves end at its start and the base found
        // so far stands.
        if (end != p + 1) base = v;
    }
    return (uint16_t)(base > 0xFFFF ? 0 : base);
}

// Applies the settings for one mode. The inputs get their level in mode 0 and are muted in any
// other, while master and wave are set alike in both.
void postavi_mixer(int mode) {
    if (!saved) return;
    find_base();
    int line_in = mode == 0 ? LINEIN_VOLUME : 0;
    // Source 0 gives the value 4 and source 1 gives 6.
    mixer_write(MIX_INPUT, (RECORD_SOURCE + 2) * 2);
    mixer_write(MIX_MASTER, level(MASTER_VOLUME, MASTER_CHANNEL));
    mixer_write(MIX_VOICE, level(WAVE_VOLUME, WAVE_CHANNEL));
    mixer_write(MIX_LINE, level(line_in, LINEIN_CHANNEL));
    mixer_write(MIX_CD, level(line_in, LINEIN_CHANNEL));
    // The microphone register takes one plain level instead of a left and right pair, so the
    // channel setting can only switch it on or off.
    mixer_write(MIX_MIC, LINEIN_CHANNEL ? line_in : 0);
}

// Differs from set_mono in bit 0x02, the stereo switch of the output register.
void set_stereo() { mixer_write(MIX_OUTPUT, 0x22); }

void set_mono() { mixer_write(MIX_OUTPUT, 0x20); }

void mixer_save() {
    find_base();
    if (!base_usable()) return;
    for (int i = 0; i < 8; i++) {
        // Writes the port directly, because mixer_write refuses to work until saved is true.
        port_out(ioaddr + MIX_INDEX, SAVED_REGS[i]);
        mixdata[i] = port_in(ioaddr + MIX_DATA);
    }
    saved = true;
    // The reset follows the reading, or the defaults would be saved, and follows saved, or the
    // write would be dropped.
    mixer_write(MIX_RESET, 0);
}

void mixer_restore() {
    if (!saved) return;
    // Reset first, since it would wipe out values restored before it.
    mixer_write(MIX_RESET, 0);
    for (int i = 0; i < 8; i++) mixer_write(SAVED_REGS[i], mixdata[i]);
}

void ispis_mixer() {
    region_button(COL_LIGHTGREY, MIXER_BUTTON, -1);
    textout_ex(screen, font, MIXER_LABEL, MIXER_LABEL_X, MIXER_LABEL_Y, COL_WHITE, -1);
}

// The window's state while it is open: record setting unless playing or transmitting.
void Ppostavi_mixer() {
    // Recording wins over the other bits, and an idle program also gets mode 0, so the input can
    // be heard and adjusted.
    bool playing = !(work_status & WS_RECORDING) && (work_status & (WS_RECORDING | WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING));
    postavi_mixer(playing ? 1 : 0);
}

// With nothing going on this picks the playback setting, which mutes the inputs, unlike the choice
// made while the window is open.
void Ppostavi_mixer2() { postavi_mixer(work_status & WS_RECORDING ? 0 : 1); }

namespace {

// Slider element flags: which one is drawn pressed
enum { K_LEFT = 1, K_RIGHT = 2, K_KNOB = 4, K_L = 8, K_R = 0x10 };
const int WIN_X = MIXER_UNDER.x1, WIN_Y = MIXER_UNDER.y1;
const int WIN_W = MIXER_UNDER.x2 - MIXER_UNDER.x1 + 1, WIN_H = MIXER_UNDER.y2 - MIXER_UNDER.y1 + 1;
// Slightly above 19/3 on purpose of the cut to whole pixels: volume 15 gives 95.000002 and so 95,
// where a step just below would give 94.
const double KNOB_STEP = 6.3333335f;  // pixels per volume step, as single precision
// Slightly below 0.16, so a drag of 25 pixels gives 3.9999999 and still means volume 3; volume 4
// starts at pixel 26.
const double DRAG_STEP = 0.16f;       // volume steps per pixel, as single precision
const int REPEAT_MS = 100;
const int MESSAGE_MS = 2000;  // a message stands in a window this long

// The sliders from the top, MIXER_ROW_STEP apart.
struct slider_row {
    const char* name;
    int* volume;
    int* channel;
    uint8_t reg;
};
// The rows point at the settings themselves, so a slider changes the value that postavi_mixer
// reads and save_levels is asked to store.
const slider_row ROWS[] = {
    {"Master", &MASTER_VOLUME, &MASTER_CHANNEL, MIX_MASTER},
    {"Wave (Play)", &WAVE_VOLUME, &WAVE_CHANNEL, MIX_VOICE},
    {"LineIn (Rec)", &LINEIN_VOLUME, &LINEIN_CHANNEL, MIX_LINE},
};

int colour_of(int flags, int element) { return flags & element ? COL_WHITE : COL_LIGHTGREY; }

// Waits, ticking, until the left button is up.
void wait_release() {
    while (mouse_b & 1) {
        kuca(2);
        check_signals();
        idle();
    }
}

}  // namespace

// The slider's regions are Master's in the layout, moved to the slider at (x, y); the
// arrows' strokes and the texts stand at their offsets from it.
void kliznik(const char* name, int volume, int channel, int x, int y, int flags) {
    // Remembers whether the pointer was visible, so that a caller that has hidden it, as mixer
    // does while drawing, gets it back hidden.
    int shown = Maktivan;
    mouse_Hide();
    int dx = x - MIXER_NAME_X, dy = y - MIXER_NAME_Y;
    auto at = [&](region r) { return moved(r, dx, dy); };
    region_fill(at(MIXER_READOUT), COL_BG);
    num_ispis(at(MIXER_READOUT).x1, at(MIXER_READOUT).y1, volume, 2, 0, COL_WAVE);
    if (*name) textout_ex(screen, font, name, x, y, COL_BLUE, -1);
    textout_ex(screen, font, "L", x + 138, y, COL_LIGHTGREY, -1);
    textout_ex(screen, font, "R", x + 158, y, COL_LIGHTGREY, -1);
    region_box(at(MIXER_TRACK));
    region_box(at(MIXER_SCALE));
    region_button(colour_of(flags, K_LEFT), at(MIXER_LEFT_BUTTON), flags & K_LEFT ? 1 : -1);
    line(screen, x + 7, y + 11, x + 2, y + 13, COL_BG);
    line(screen, x + 7, y + 15, x + 2, y + 13, COL_BG);
    region_button(colour_of(flags, K_RIGHT), at(MIXER_RIGHT_BUTTON), -1);
    line(screen, x + 113, y + 11, x + 118, y + 13, COL_BG);
    line(screen, x + 113, y + 15, x + 118, y + 13, COL_BG);
    region_button(colour_of(flags, K_KNOB), moved(at(MIXER_KNOB), (int)(KNOB_STEP * volume), 0), -1);
    region_button(colour_of(flags, K_L), at(MIXER_L_BUTTON), -1);
    if (channel & 1)
        textout_ex(screen, font, "+", x + 137, y + 10, COL_BG, -1);
    else
        textout_ex(screen, font, ".", x + 137, y + 7, COL_BG, -1);
    region_button(colour_of(flags, K_R), at(MIXER_R_BUTTON), -1);
    if (channel & 2)
        textout_ex(screen, font, "+", x + 157, y + 10, COL_BG, -1);
    else
        textout_ex(screen, font, ".", x + 157, y + 7, COL_BG, -1);
    if (shown) mouse_Show();
}

// SAVE (flag 1 = pressed) and EXIT.
void zadnje(int flags) {
    int shown = Maktivan;
    mouse_Hide();
    // Doubles as a one-pixel shift of the text, which moves with the pressed button.
    int p = flags & 1;
    region_button(p ? COL_WHITE : COL_LIGHTGREY, MIXER_SAVE, p ? 1 : -1);
    textout_ex(screen, font, "SAVE", 437 + p, 257 + p, COL_BG, -1);
    region_button(COL_LIGHTGREY, MIXER_EXIT, -1);
    textout_ex(screen, font, "EXIT", 527, 257, COL_BG, -1);
    if (shown) mouse_Show();
}

// The register number is part of the row's description; the levels reach the card
// through Ppostavi_mixer.
void promjeni(int, int y, int& volume, int& channel) {
    // The layout's regions describe the top row; dy moves them down to the row that was pressed.
    int dy = y - MIXER_ROW.y1;
    auto at = [&](region r) { return moved(r, 0, dy); };
    auto redraw = [&](int flags) { kliznik("", volume, channel, MIXER_NAME_X, MIXER_NAME_Y + dy, flags); };
    if (mouse_InRegion(at(MIXER_LEFT)) || mouse_InRegion(at(MIXER_RIGHT))) {
        bool down = mouse_InRegion(at(MIXER_LEFT));
        int flag = down ? K_LEFT : K_RIGHT;
        redraw(flag);
        while (mouse_b & 1) {
            kuca(2);
            // The limits keep the volume within one nibble of the register. At a limit the loop
            // goes on ticking until the button is released.
            if (down ? volume > 0 : volume < 15) {
                volume += down ? -1 : 1;
                Ppostavi_mixer();
                redraw(flag);
                // Paces a held arrow at about ten steps a second while the sound streams stay fed.
                rest_fed(REPEAT_MS);
            }
            check_signals();
            idle();
        }
        redraw(0);
    } else if (mouse_InRegion(at(MIXER_DRAG))) {
        redraw(K_KNOB);
        int last = volume;
        while (mouse_b & 1) {
            kuca(2);
            // Clamping lets the drag go on when the pointer leaves the track. A pointer 40 pixels
            // from the left end gives 6.4, cut to volume 6.
            int x = std::clamp((int)mouse_x, MIXER_DRAG.x1, MIXER_DRAG.x2);
            volume = (int)(DRAG_STEP * (x - MIXER_DRAG.x1));
            // The card is set and the slider redrawn on a change of volume, not on every pass of
            // the loop.
            if (volume != last) {
                last = volume;
                Ppostavi_mixer();
                redraw(K_KNOB);
                rest_fed(REPEAT_MS);
            }
            check_signals();
            idle();
        }
        redraw(0);
    } else if (mouse_InRegion(at(MIXER_L))) {
        channel ^= 1;
        redraw(K_L);
        Ppostavi_mixer();
        // Without this wait the window's loop would see the button still down and flip the channel
        // again.
        wait_release();
        redraw(0);
    } else if (mouse_InRegion(at(MIXER_R))) {
        channel ^= 2;
        Ppostavi_mixer();
        redraw(K_R);
        wait_release();
        redraw(0);
    }
}

// A failed SAVE stands in place of the SAVE and EXIT buttons for a moment, with the
// session going on beneath it; kestra.ini is as it was.
void save() {
    zadnje(1);
    std::string failure = save_levels();
    if (failure.empty()) {
        // Keeps the button drawn pressed long enough to be seen.
        rest_fed(REPEAT_MS);
        zadnje(0);
        return;
    }
    int shown = Maktivan;
    mouse_Hide();
    region_fill(MIXER_MESSAGE, COL_BG);
    textout_centre_ex(screen, font, failure.c_str(), 494, 257, COL_RED, -1);
    if (shown) mouse_Show();
    wait_ticking(MESSAGE_MS, 2);
    mouse_Hide();
    region_fill(MIXER_MESSAGE, COL_BG);
    if (shown) mouse_Show();
    zadnje(0);
}

void mixer() {
    mouse_Hide();
    region_button(COL_YELLOW, MIXER_BUTTON, 1);
    textout_ex(screen, font, MIXER_LABEL, MIXER_LABEL_X + 1, MIXER_LABEL_Y + 1, COL_BG, -1);
    // The pointer is hidden by now, so it is not caught in the saved picture. If the bitmap cannot
    // be created the window opens all the same, and closing it restores nothing.
    BITMAP* under = create_bitmap(WIN_W, WIN_H);
    if (under) blit(screen, under, WIN_X, WIN_Y, 0, 0, WIN_W, WIN_H);
    region_box(MIXER_WINDOW);
    for (int i = 0; i < (int)std::size(ROWS); i++)
        kliznik(ROWS[i].name, *ROWS[i].volume, *ROWS[i].channel, MIXER_NAME_X, MIXER_NAME_Y + MIXER_ROW_STEP * i, 0);
    zadnje(0);
    // Puts the card in the window's setting at once, before a slider is touched.
    Ppostavi_mixer();
    mouse_Show();
    for (bool open = true; open;) {
        if (mouse_b & 1) {
            kuca(2);
            if (mouse_InRegion(MIXER_EXIT)) break;
            for (int i = 0; i < (int)std::size(ROWS); i++) {
                region row = mixer_row(MIXER_ROW, i);
                if (mouse_InRegion(row)) promjeni(ROWS[i].reg, row.y1, *ROWS[i].volume, *ROWS[i].channel);
            }
            if (mouse_InRegion(MIXER_SAVE)) save();
        }
        // readkey would wait for a key, so it is called when one is already there and the loop
        // keeps ticking.
        int key = keypressed() ? readkey() : 0;
        kuca(2);
        if (key) {
            kuca(1);
            // Esc closes the window and other keys leave it open.
            open = key != KC_ESC;
        }
        check_signals();
        idle();
    }
    mouse_Hide();
    if (under) {
        blit(under, screen, 0, 0, WIN_X, WIN_Y, WIN_W, WIN_H);
        destroy_bitmap(under);
    }
    // Chosen again from the current work state, which may have changed while the window was
    // ticking.
    Ppostavi_mixer2();
    ispis_mixer();
    ispis_wavea();
    mouse_Show();
}
