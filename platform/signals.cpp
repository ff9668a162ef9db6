#include "platform/signals.h"

#include <signal.h>

#include <cstring>

namespace {

volatile sig_atomic_t caught = 0;

void on_stop_signal(int sig) { caught = sig; }

}  // namespace

void signals_install() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : stops) sigaction(sig, &sa, nullptr);
}

int signal_caught() { return caught; }
