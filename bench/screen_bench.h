// The drawing set-up the screen benchmarks share: the X11 system with a real
// 640 x 480 x 256 window when DISPLAY is set, otherwise the library without a system
// driver and a memory bitmap; the program's state with the template's settings.
#pragma once
#include <allegro.h>

#include <cstdlib>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/loop.h"
#include "screen/grafika.h"
#include "screen/wave.h"

namespace screen_bench {

inline BITMAP* window = nullptr;  // the X11 screen, when there is one
inline BITMAP* memory = nullptr;  // a 640 x 480 memory bitmap

inline int no_keyboard_init() { return 0; }
inline void no_keyboard_exit() {}
inline KEYBOARD_DRIVER no_keyboard = {AL_ID('B', 'K', 'B', 'D'), "bench", "bench", "bench", 0, no_keyboard_init,
                                      no_keyboard_exit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
inline _DRIVER_INFO no_keyboard_list[] = {{AL_ID('B', 'K', 'B', 'D'), &no_keyboard, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO* keyboard_drivers() { return no_keyboard_list; }

inline void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    set_uformat(U_ASCII);
    if (std::getenv("DISPLAY") && allegro_init() == 0) {
        install_keyboard();
        install_timer();
        install_mouse();
        set_color_depth(8);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) == 0) {
            set_palette(paleta);
            window = screen;
        }
    } else {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(8);
        system_driver->keyboard_drivers = keyboard_drivers;
        install_keyboard();
    }
    memory = create_bitmap(640, 480);
    if (!window) screen = memory;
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

}  // namespace screen_bench
