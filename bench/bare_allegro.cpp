// The reference for bench/cpu_bench.sh and bench/startup_bench.sh: what any program on this
// graphics library costs before it does anything of its own. It starts the library as
// KESTRA does (keyboard, timer, the sound system, the mouse, a 640 x 480 window of 256
// colours) and then polls the keyboard with a 0.9 ms sleep a pass until a key comes, as
// a bare polling loop on this library would.
#include <allegro.h>
#include <time.h>

int main() {
    set_uformat(U_ASCII);
    if (allegro_init() != 0) return 1;
    install_keyboard();
    install_timer();
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) return 1;
    if (install_mouse() < 0) return 1;
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) return 1;
    clear_to_color(screen, 0);
    show_mouse(screen);
    while (!keypressed()) {
        struct timespec t = {0, 900000};
        nanosleep(&t, nullptr);
    }
    return 0;
}
END_OF_MAIN()
