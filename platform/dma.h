// The 8237 DMA controller of channels 0-3 (8-bit) with its page registers: a channel
// moves one byte per device request between the device and conventional memory.
#pragma once
#include <cstdint>

enum dma_result {
    DMA_REFUSED,   // channel masked or not programmed for device-to-memory
    DMA_DONE,      // byte written to memory
    DMA_TERMINAL,  // byte written and the count ran out (terminal count)
};

// Bus side (ports 0x00-0x0F, 0x81-0x83, 0x87); called with the bus held.
uint8_t dma_in(uint16_t port);
void dma_out(uint16_t port, uint8_t value);

// Device side, with the bus held: one byte from the device on channel 0..3.
dma_result dma_write(int channel, uint8_t value);

void dma_reset();  // master clear (tests)
