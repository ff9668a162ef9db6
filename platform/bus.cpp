/*
 * Carries each byte access from the program to the device model that owns the port. port_in and
 * port_out find the device through owner, call it and note the access while holding bus_mutex;
 * cpu_port_enter comes before the lock is taken and cpu_port_leave after it is released. The trace
 * keeps reads and writes while it is on, the log only writes.
 */
#include "platform/bus.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/buslock.h"
#include "platform/cpu.h"
#include "platform/dma.h"
#include "platform/parallel.h"
#include "platform/pic.h"
#include "platform/sbcard.h"
#include "platform/serial.h"

namespace {

enum device { DEV_NONE, DEV_DMA, DEV_PIC, DEV_SB, DEV_COM, DEV_LPT };

struct port_range {
    uint16_t first, last;
    device dev;
};

// Devices by port range; the first range that holds a port owns it.
const port_range port_map[] = {
    {0x0000, 0x000F, DEV_DMA},  // 8237 registers
    {0x0020, 0x0021, DEV_PIC},  // master 8259
    {0x0081, 0x0083, DEV_DMA},  // page registers of channels 2, 3, 1
    {0x0087, 0x0087, DEV_DMA},  // page register of channel 0
    {0x00A0, 0x00A1, DEV_PIC},  // slave 8259
    {0x0210, 0x026F, DEV_SB},   // the card's possible bases; it answers at its own
    {0x0278, 0x0278, DEV_LPT},  // LPT2 data
    {0x02EC, 0x02EC, DEV_COM},  // COM4 modem control
    {0x02FC, 0x02FC, DEV_COM},  // COM2 modem control
    {0x0378, 0x0378, DEV_LPT},  // LPT1 data
    {0x03EC, 0x03EC, DEV_COM},  // COM3 modem control
    {0x03FC, 0x03FC, DEV_COM},  // COM1 modem control
};

struct bus_state {
    bool tracing = false;
    std::vector<port_event> trace;
    FILE* log = nullptr;
};
bus_state bus;

// Both ends of a range count. Port 0x0082 lies in the second DMA row, while 0x0084 falls between
// two rows and gives DEV_NONE.
device owner(uint16_t port) {
    for (const port_range& r : port_map)
        if (port >= r.first && port <= r.last) return r.dev;
    return DEV_NONE;
}

char log_buffer[BUFSIZ];  // given to the log at once: no allocation on a handler's first write

void note_access(uint16_t port, uint8_t value, bool write) {
    if (bus.tracing) bus.trace.push_back({port, value, write});
    if (bus.log && write) {
        std::fprintf(bus.log, "out %03X %02X\n", port, value);
        // Flushed line by line, so that a reader of the file sees each write at once and a crash
        // loses none. Value 5 to port 0x21 reads "out 021 05".
        std::fflush(bus.log);
    }
}

}  // namespace

uint8_t port_in(uint16_t port) {
    cpu_port_enter();
    uint8_t value = 0xFF;
    {
        std::lock_guard<std::mutex> g(bus_mutex());
        switch (owner(port)) {
        case DEV_NONE: break;
        case DEV_DMA: value = dma_in(port); break;
        case DEV_PIC: value = pic_in(port); break;
        case DEV_SB: value = sbcard_in(port); break;
        case DEV_COM: value = serial_in(port); break;
        case DEV_LPT: value = parallel_in(port); break;
        }
        // Noted after the device has answered, so the trace holds the value the caller gets, 0xFF
        // from an unclaimed port included.
        note_access(port, value, false);
    }
    cpu_port_leave();
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    cpu_port_enter();
    {
        std::lock_guard<std::mutex> g(bus_mutex());
        switch (owner(port)) {
        case DEV_NONE: break;
        case DEV_DMA: dma_out(port, value); break;
        case DEV_PIC: pic_out(port, value); break;
        case DEV_SB: sbcard_out(port, value); break;
        case DEV_COM: serial_out(port, value); break;
        case DEV_LPT: parallel_out(port, value); break;
        }
        note_access(port, value, true);
    }
    cpu_port_leave();
}

void bus_trace_start() {
    std::lock_guard<std::mutex> g(bus_mutex());
    bus.trace.clear();
    bus.tracing = true;
}

std::vector<port_event> bus_trace_take() {
    std::lock_guard<std::mutex> g(bus_mutex());
    std::vector<port_event> out;
    // The swap hands the record over without copying it. Tracing stays on, and later accesses go
    // into the now empty vector.
    out.swap(bus.trace);
    return out;
}

void bus_trace_stop() {
    std::lock_guard<std::mutex> g(bus_mutex());
    bus.tracing = false;
    // Swapping with a temporary gives the memory back, which clear() would keep.
    std::vector<port_event>().swap(bus.trace);
}

void bus_open_log() {
    const char* path = std::getenv("KESTRA_PORTLOG");
    if (!path || !*path || bus.log) return;
    bus.log = std::fopen(path, "a");
    // Has to come before the first write to the stream. The buffer is static because the stream
    // uses it for as long as it is open.
    if (bus.log) std::setvbuf(bus.log, log_buffer, _IOFBF, sizeof log_buffer);
}
