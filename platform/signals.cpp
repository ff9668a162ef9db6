#include "platform/signals.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/mixer_alsa.h"
#include "platform/pttline.h"

namespace {

volatile sig_atomic_t caught = 0;
volatile sig_atomic_t stop_asked = 0;

const unsigned RESTORE_LIMIT_S = 1;  // longest the operator's mixer levels may take to come back

// Signals whose default action ends the process, by what the program does with them:
// noted for the clean-up path, or a crash that cannot reach it. SIGPIPE is ignored: a
// write to a closed pipe or socket then fails with EPIPE, which the writers handle.
const int ENDING[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                      SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT, SIGIO};
const int CRASHES[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS};
const int STOPS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void say(const char* text) {
    ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The system mixer's levels as the operator had them, on a way out that skips the
// clean-up; should that hang, the alarm ends the process.
void restore_mixer() {
    signal(SIGALRM, SIG_DFL);
    alarm(RESTORE_LIMIT_S);
    alsa_mixer_restore();
}

// The lines are released at once, whatever the program thread is doing; the first
// signal is then noted for the clean-up path, and a second one means that path is not
// being reached, so the process ends at once (closing a tty drops its modem lines).
void on_ending_signal(int sig) {
    pttline_release_all();
    if (caught) {
        say("\nKESTRA stopped at once by a second signal.\n");
        restore_mixer();
        _exit(1);
    }
    caught = sig;
}

// A crash cannot reach the clean-up path: the PTT lines are released here and the mixer
// put back, then the signal takes its default course (a core dump, the status of the crash).
void on_crash(int sig) {
    pttline_release_all();
    restore_mixer();
    signal(sig, SIG_DFL);
    raise(sig);
}

// A stop: the lines are released at once; the program thread ends what runs and then
// stops (stop_for_signal).
void on_stop(int sig) {
    pttline_release_all();
    stop_asked = sig;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Xlib calls this when the display is gone, on whichever thread saw it (the graphics
// library's background thread as often as not), and would call exit after it. Nothing of
// the program can run any more: the lines and the mixer are put back here.
int on_display_lost(Display*) {
    pttline_release_all();
    restore_mixer();
    say("\n\n\nKESTRA stopped: the connection to the X display was lost.\n");
    _exit(1);
}

// Any exit, from any thread, leaves the lines released.
void release_at_exit() { pttline_release_all(); }

}  // namespace

void signals_install() {
    for (int sig : ENDING) install(sig, on_ending_signal);
    // The real-time signals end the process too; the one the interrupts come by, and any
    // other that has a handler already, is left alone.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
            install(sig, on_ending_signal);
    }
    for (int sig : CRASHES) install(sig, on_crash);
    for (int sig : STOPS) install(sig, on_stop);
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(on_display_lost);
    static bool registered = false;
    if (!registered) registered = std::atexit(release_at_exit) == 0;
}

int signal_caught() { return caught; }

int stop_signal_caught() { return stop_asked; }

void stop_for_signal() {
    int sig = stop_asked;
    if (!sig) return;
    stop_asked = 0;
    // The default action stops the process here; SIGCONT returns from raise. In an orphaned
    // process group the system discards the stop, and the program simply goes on.
    signal(sig, SIG_DFL);
    raise(sig);
    install(sig, on_stop);
}
