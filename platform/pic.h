// The two 8259 interrupt controllers of a PC AT: master at 0x20/0x21 (IRQ 0-7,
// vectors 0x08-0x0F), slave at 0xA0/0xA1 (IRQ 8-15, vectors 0x70-0x77) on master line 2.
// Edge-triggered: a line's request is latched in IRR, moved to ISR when the processor
// acknowledges it, and kept there until an end-of-interrupt.
#pragma once
#include <cstdint>

// Bus side (ports 0x20, 0x21, 0xA0, 0xA1); called with the bus held.
uint8_t pic_in(uint16_t port);
void pic_out(uint16_t port, uint8_t value);

// Device side, with the bus held: a card's IRQ line goes up or down.
void pic_raise(int irq);
void pic_lower(int irq);

// Processor side: the vector of the highest-priority request now in service, or -1.
int pic_acknowledge();
// What the BIOS does for a hardware interrupt that has no handler: end-of-interrupt.
void pic_default_handler(int vector);

void pic_reset();  // the state the BIOS leaves (tests)
