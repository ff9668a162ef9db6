// Preloaded by startup_bench.sh into the program it starts. It appends to the file
// FIRST_PASS_OUT the seconds since the launcher's clock reading FIRST_PASS_T0 (the
// shell's $EPOCHREALTIME just before the program was started) at two moments of the
// program's main thread: "sleep" at its first sleep, and "pass" when it first asks the
// graphics library whether a key was pressed, the first thing a pass of the main loop
// does (start-up reads its one key from the terminal, and the library does not ask
// itself); there it ends the process at once.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool slept = false;

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

void note(const char* what) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* t0 = std::getenv("FIRST_PASS_T0");
    const char* out = std::getenv("FIRST_PASS_OUT");
    if (!t0 || !out) return;
    if (FILE* f = std::fopen(out, "a")) {
        std::fprintf(f, "%s %.6f\n", what, (double)now.tv_sec + now.tv_nsec * 1e-9 - std::atof(t0));
        std::fclose(f);
    }
}

void at_sleep() {
    if (slept || !on_main_thread()) return;
    slept = true;
    note("sleep");
}

}  // namespace

extern "C" int keypressed() {
    if (on_main_thread()) {
        note("pass");
        _exit(0);
    }
    static auto real = (int (*)())dlsym(RTLD_NEXT, "keypressed");
    return real();
}

extern "C" int nanosleep(const timespec* t, timespec* left) {
    at_sleep();
    static auto real = (int (*)(const timespec*, timespec*))dlsym(RTLD_NEXT, "nanosleep");
    return real(t, left);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* t, timespec* left) {
    at_sleep();
    static auto real = (int (*)(clockid_t, int, const timespec*, timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
    return real(clock, flags, t, left);
}
