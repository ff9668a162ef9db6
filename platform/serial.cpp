#include "platform/serial.h"

#include <mutex>

#include "platform/buslock.h"
#include "platform/pttline.h"

namespace {

// Modem control register bits
enum {
    MCR_DTR = 0x01,
    MCR_RTS = 0x02,
    MCR_OUT1 = 0x04,
    MCR_OUT2 = 0x08,
    MCR_LOOP = 0x10,  // loop-back: the outputs are held inactive at the connector
    MCR_BITS = 0x1F,  // bits 5..7 read 0
};

const uint16_t MCR_PORT[] = {0x3FC, 0x2FC, 0x3EC, 0x2EC};  // COM1..COM4
const int PORTS = 4;

struct serial_state {
    uint8_t mcr[PORTS];
};
serial_state uart;

int which(uint16_t port) {
    for (int n = 0; n < PORTS; n++)
        if (MCR_PORT[n] == port) return n;
    return -1;
}

uint8_t pins(uint8_t mcr) { return (mcr & MCR_LOOP) ? 0 : mcr & (MCR_DTR | MCR_RTS); }

}  // namespace

uint8_t serial_in(uint16_t port) {
    int n = which(port);
    return n < 0 ? 0xFF : uart.mcr[n];
}

void serial_out(uint16_t port, uint8_t value) {
    int n = which(port);
    if (n < 0) return;
    uart.mcr[n] = value & MCR_BITS;
    pttline_set(n, pins(uart.mcr[n]));
}

// The sink opens with its lines released; the register drives them from its next write.
const char* serial_attach(int com) {
    std::lock_guard<std::mutex> g(bus_mutex());
    return pttline_open(com - 1);
}

void serial_reset() {
    std::lock_guard<std::mutex> g(bus_mutex());
    for (uint8_t& r : uart.mcr) r = 0;
}
