// The drawing set-up the screen benchmarks share: the X11 system with a real
// 640 x 480 x 256 window and the sound system when DISPLAY is set, otherwise the library
// without a system driver and a memory bitmap; the program's state with the template's
// settings.
#pragma once
#include <allegro.h>

#include <cstdlib>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "screen/grafika.h"
#include "screen/wave.h"
#include "tests/headless_allegro.h"

namespace screen_bench {

inline BITMAP* window = nullptr;  // the X11 screen, when there is one
inline BITMAP* memory = nullptr;  // a 640 x 480 memory bitmap

inline void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    set_uformat(U_ASCII);
    if (std::getenv("DISPLAY") && allegro_init() == 0) {
        install_keyboard();
        install_timer();
        install_mouse();
        install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
        set_color_depth(8);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) == 0) {
            set_palette(paleta);
            window = screen;
        }
    } else {
        start_headless_allegro();
        set_color_depth(8);
    }
    // Headless, the screen is already a memory bitmap.
    memory = window ? create_bitmap(640, 480) : screen;
    slika1 = create_bitmap(2, 74);
    slika2 = create_bitmap(2, 74);
    clear_to_color(slika1, COL_BG);
    clear_to_color(slika2, COL_BG);
    DSP_SPEED = 44100;
    PERIOD = 2;
    GUSTOCA = 30000;
    SPACEDELAY = 1000;
    alociraj_buffere();
    ocisti_buffere();
    change_mainlenght();
}

// Points `screen` at the X11 window or the memory bitmap; false when there is no window.
inline bool draw_on(bool on_window) {
    BITMAP* target = on_window ? window : memory;
    if (!target) return false;
    screen = target;
    return true;
}

}  // namespace screen_bench
