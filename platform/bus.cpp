#include "platform/bus.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/cpu.h"

namespace {

enum device { DEV_NONE };

struct port_range {
    uint16_t first, last;
    device dev;
};

// Devices by port range; the first range that holds a port owns it.
const port_range port_map[] = {
    {0x0000, 0xFFFF, DEV_NONE},
};

struct bus_state {
    std::mutex lock;  // tests and the program thread may trace at once
    bool tracing = false;
    std::vector<port_event> trace;
    FILE* log = nullptr;
};
bus_state bus;

device owner(uint16_t port) {
    for (const port_range& r : port_map)
        if (port >= r.first && port <= r.last) return r.dev;
    return DEV_NONE;
}

void record(uint16_t port, uint8_t value, bool write) {
    if (!bus.tracing && !bus.log) return;
    std::lock_guard<std::mutex> g(bus.lock);
    if (bus.tracing) bus.trace.push_back({port, value, write});
    if (bus.log && write) {
        std::fprintf(bus.log, "out %03X %02X\n", port, value);
        std::fflush(bus.log);
    }
}

}  // namespace

uint8_t port_in(uint16_t port) {
    cpu_port_enter();
    uint8_t value = 0xFF;
    switch (owner(port)) {
    case DEV_NONE: break;
    }
    record(port, value, false);
    cpu_port_leave();
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    cpu_port_enter();
    switch (owner(port)) {
    case DEV_NONE: break;
    }
    record(port, value, true);
    cpu_port_leave();
}

void bus_trace_start() {
    std::lock_guard<std::mutex> g(bus.lock);
    bus.trace.clear();
    bus.tracing = true;
}

std::vector<port_event> bus_trace_take() {
    std::lock_guard<std::mutex> g(bus.lock);
    std::vector<port_event> out;
    out.swap(bus.trace);
    return out;
}

void bus_open_log() {
    const char* path = std::getenv("KESTRA_PORTLOG");
    if (path && *path && !bus.log) bus.log = std::fopen(path, "a");
}
