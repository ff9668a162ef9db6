// LPT1 and LPT2 as far as PTT needs them: the data register (0x378, 0x278), which reads
// back what was written and drives the eight data lines of the port's Linux end.
#pragma once
#include <cstdint>

// Bus side, with the bus held.
uint8_t parallel_in(uint16_t port);
void parallel_out(uint16_t port, uint8_t value);

// Connects LPT n (1..2) to its Linux end; nullptr when it works, else the failure in words.
const char* parallel_attach(int lpt);
void parallel_reset();  // data registers 0 (tests)
