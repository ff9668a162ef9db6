// The Sound Blaster Pro card: its DSP (reset, time constant, 8-bit single-cycle ADC in
// normal and high-speed mode, halt) with a FIFO that holds the samples arriving between
// two blocks, and its SB Pro mixer register file. Jumpers from KESTRA_CARD.
#pragma once
#include <cstddef>
#include <cstdint>

// Bus side (ports 0x210-0x26F; the card answers only at its base); with the bus held.
uint8_t sbcard_in(uint16_t port);
void sbcard_out(uint16_t port, uint8_t value);

// Capture side: samples that reached the ADC input during sampling run `episode`
// (see capture_start); samples of an earlier run are dropped. Takes the bus itself.
void sbcard_feed(const uint8_t* samples, size_t count, unsigned episode);

// Re-reads KESTRA_CARD ("A220 I7 D1" when unset, "none" = no card) and powers the card
// on again: DSP idle, mixer at its power-on values.
void sbcard_configure();

// The bases a card's jumpers offer: 210 to 260 in hex, in steps of 10.
bool sbcard_base_possible(unsigned base);
// Start-up: false when KESTRA_CARD is set to something that cannot be read as jumpers.
bool sbcard_setting_readable();
// Start-up: one line on standard error for each of BLASTER's base, IRQ and DMA channel
// (as the program reads them) that this card cannot use or is not set to; a base no card
// can have is named by the caller.
void sbcard_probe(unsigned base, unsigned irq, unsigned dma);
