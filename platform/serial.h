// COM1..COM4 as far as PTT needs them: the 8250/16550 modem control register at base + 4
// (0x3FC, 0x2FC, 0x3EC, 0x2EC). It reads back what was written; DTR and RTS reach the
// port's Linux end (platform/pttline) unless loop-back holds them inactive.
#pragma once
#include <cstdint>

// Bus side, with the bus held.
uint8_t serial_in(uint16_t port);
void serial_out(uint16_t port, uint8_t value);

// Connects COM n (1..4) to its Linux end; nullptr when it works, else the failure in words.
const char* serial_attach(int com);
// Power-on state: every register 0 (tests).
void serial_reset();
