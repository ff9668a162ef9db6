#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/mixer_alsa.h"
#include "platform/pttline.h"

namespace {

volatile sig_atomic_t caught = 0;

const unsigned RESTORE_LIMIT_S = 1;  // longest the operator's mixer levels may take to come back

// The system mixer's levels as the operator had them, on a way out that skips the
// clean-up; should that hang, the alarm ends the process.
void restore_mixer() {
    signal(SIGALRM, SIG_DFL);
    alarm(RESTORE_LIMIT_S);
    alsa_mixer_restore();
}

// The first signal is noted for the clean-up path; a second one means that path is not
// being reached, so the process ends at once (closing a tty drops its modem lines).
void on_stop_signal(int sig) {
    if (caught) {
        const char text[] = "\nKESTRA stopped at once by a second signal.\n";
        ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
        (void)ignored;
        pttline_release_all();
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

}  // namespace

void signals_install() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : stops) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_crash;
    const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
    for (int sig : crashes) sigaction(sig, &sa, nullptr);
}

int signal_caught() { return caught; }
