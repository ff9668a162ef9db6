/*
 * Keeps one data byte per printer port and passes each written byte on to that port's PTT line
 * slot. The bus side takes no lock itself, while attach and reset lock the bus and so must not be
 * called with it held.
 */
#include "platform/parallel.h"

#include <mutex>

#include "platform/buslock.h"
#include "platform/pttline.h"

namespace {

const uint16_t DATA_PORT[] = {0x378, 0x278};  // LPT1, LPT2
const int PORTS = 2;
const int FIRST_SLOT = 4;  // LPT1's slot among the PTT lines

struct parallel_state {
    uint8_t data[PORTS];
};
parallel_state lpt;

int which(uint16_t port) {
    for (int n = 0; n < PORTS; n++)
        if (DATA_PORT[n] == port) return n;
    return -1;
}

}  // namespace

uint8_t parallel_in(uint16_t port) {
    int n = which(port);
    return n < 0 ? 0xFF : lpt.data[n];
}

void parallel_out(uint16_t port, uint8_t value) {
    int n = which(port);
    if (n < 0) return;
    lpt.data[n] = value;
    pttline_set(FIRST_SLOT + n, value);
}

const char* parallel_attach(int lpt_number) {
    std::lock_guard<std::mutex> g(bus_mutex());
    // LPT1 gives slot 4 and LPT2 slot 5, the same slots that parallel_out() reaches from index 0
    // and 1.
    return pttline_open(FIRST_SLOT + lpt_number - 1);
}

void parallel_reset() {
    std::lock_guard<std::mutex> g(bus_mutex());
    for (uint8_t& r : lpt.data) r = 0;
}
