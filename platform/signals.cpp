#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/mixer_alsa.h"

namespace {

volatile sig_atomic_t caught = 0;

const unsigned RESTORE_LIMIT_S = 1;  // longest the operator's mixer levels may take to come back

// The first signal is noted for the clean-up path; a second one means that path is not
// being reached, so the process ends at once (closing a tty drops its modem lines). The
// system mixer's levels are put back first; should that hang, the alarm ends the process.
void on_stop_signal(int sig) {
    if (caught) {
        const char text[] = "\nKESTRA stopped at once by a second signal.\n";
        ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
        (void)ignored;
        signal(SIGALRM, SIG_DFL);
        alarm(RESTORE_LIMIT_S);
        alsa_mixer_restore();
        _exit(1);
    }
    caught = sig;
}

}  // namespace

void signals_install() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : stops) sigaction(sig, &sa, nullptr);
}

int signal_caught() { return caught; }
