#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/pttline.h"

namespace {

volatile sig_atomic_t caught = 0;

// The first signal is noted for the clean-up path; a second one means that path is not
// being reached, so the process ends at once (closing a tty drops its modem lines).
void on_stop_signal(int sig) {
    if (caught) {
        const char text[] = "\nKESTRA stopped at once by a second signal.\n";
        ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
        (void)ignored;
        pttline_release_all();
        _exit(1);
    }
    caught = sig;
}

// A crash cannot reach the clean-up path: the PTT lines are released here, then the
// signal takes its default course (a core dump, the status of the crash).
void on_crash(int sig) {
    pttline_release_all();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void signals_install() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : stops) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_crash;
    const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
    for (int sig : crashes) sigaction(sig, &sa, nullptr);
}

int signal_caught() { return caught; }
