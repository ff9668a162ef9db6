// The PC's I/O port space: byte reads and writes dispatched to the device models.
// A port no device claims reads 0xFF and ignores writes, like an empty ISA bus.
// Port accesses are atomic with respect to the emulated interrupt handler: each holds
// the device lock (platform/buslock.h), which also guards the trace.
#pragma once
#include <cstdint>
#include <vector>

struct port_event {
    uint16_t port;
    uint8_t value;
    bool write;  // true = port_out, false = port_in (value is what was read)
};

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// Records every access from now on (tests); bus_trace_take returns and clears the record;
// bus_trace_stop ends the recording (a handler must not grow it inside a signal).
void bus_trace_start();
std::vector<port_event> bus_trace_take();
void bus_trace_stop();
// KESTRA_PORTLOG=PATH appends every write as "out PORT VALUE" to a file (end-to-end tests).
void bus_open_log();
