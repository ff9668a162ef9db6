// Headless Allegro for the unit tests and benchmarks that draw, queue keys or open
// streams: the system driver "none" with a do-nothing keyboard and timer (install_keyboard
// needs both, and the timer needs the system's mutexes), the null sound driver (a stream
// hands out its first few buffers, two of 4096 samples, and no more), and a 640 x 480
// 8-bit memory bitmap as the screen.
#pragma once
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace headless {

inline int ok() { return 0; }
inline void nop() {}
inline void rest_sleep(unsigned int ms, void (*)()) {
    timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}
inline void* mutex_new() { return new std::recursive_mutex; }
inline void mutex_delete(void* m) { delete (std::recursive_mutex*)m; }
inline void mutex_lock(void* m) { ((std::recursive_mutex*)m)->lock(); }
inline void mutex_unlock(void* m) { ((std::recursive_mutex*)m)->unlock(); }

inline KEYBOARD_DRIVER keyboard = {1, "", "", "none", TRUE, ok, nop, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};
inline _DRIVER_INFO keyboards[] = {{1, &keyboard, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO* keyboard_list() { return keyboards; }
inline TIMER_DRIVER timer = {1, "", "", "none", ok, nop, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, rest_sleep};
inline _DRIVER_INFO timers[] = {{1, &timer, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO* timer_list() { return timers; }

}  // namespace headless

// Once per process, also after another set-up; sets BLASTER, which the mixer needs.
inline void start_headless_allegro() {
    static bool done = false;
    if (done) return;
    done = true;
    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::abort();
    system_driver->keyboard_drivers = headless::keyboard_list;
    system_driver->timer_drivers = headless::timer_list;
    system_driver->create_mutex = headless::mutex_new;
    system_driver->destroy_mutex = headless::mutex_delete;
    system_driver->lock_mutex = headless::mutex_lock;
    system_driver->unlock_mutex = headless::mutex_unlock;
    if (install_keyboard() != 0 || install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) std::abort();
    if (!screen) screen = create_bitmap_ex(8, 640, 480);
    setenv("BLASTER", "A220 I7 D1 T4", 1);
}
