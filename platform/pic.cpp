#include "platform/pic.h"

#include <mutex>

#include "platform/buslock.h"
#include "platform/cpu.h"

namespace {

// OCW2 and OCW3 as written to the command port
const uint8_t ICW1 = 0x10;            // bit 4: initialisation (not modelled)
const uint8_t OCW3 = 0x08;            // bit 3 with bit 4 clear
const uint8_t OCW3_READ_ISR = 0x03;   // RR and RIS
const uint8_t OCW3_READ_IRR = 0x02;
const uint8_t EOI_NONSPECIFIC = 0x20;
const uint8_t EOI_SPECIFIC = 0x60;    // plus the level
const int CASCADE = 2;                // the master line the slave drives
const int VECTOR_BASE[2] = {0x08, 0x70};

struct pic_chip {
    uint8_t imr, irr, isr;
    bool read_isr;  // OCW3 choice for reads of the command port
};
// As the BIOS leaves them: timer, keyboard and the cascade open, the rest masked.
const pic_chip POWER_ON[2] = {{0xF8, 0, 0, false}, {0xFF, 0, 0, false}};
pic_chip chip[2] = {POWER_ON[0], POWER_ON[1]};

// The highest-priority request not masked and above everything in service, or -1.
int best(const pic_chip& c, uint8_t irr) {
    uint8_t req = irr & ~c.imr;
    for (int i = 0; i < 8; i++) {
        if (c.isr & (1 << i)) return -1;
        if (req & (1 << i)) return i;
    }
    return -1;
}

// The master sees the slave's INTR output on its cascade line.
uint8_t master_irr() { return chip[0].irr | (best(chip[1], chip[1].irr) >= 0 ? 1 << CASCADE : 0); }

void update() {
    if (best(chip[0], master_irr()) >= 0) cpu_intr();
}

void end_of_interrupt(pic_chip& c, int level) {
    if (level < 0) {
        for (int i = 0; i < 8; i++)
            if (c.isr & (1 << i)) {
                level = i;
                break;
            }
        if (level < 0) return;
    }
    c.isr &= ~(1 << level);
}

void command(pic_chip& c, uint8_t value) {
    if (value & ICW1) return;
    if (value & OCW3) {
        if ((value & OCW3_READ_ISR) == OCW3_READ_ISR) c.read_isr = true;
        if ((value & OCW3_READ_ISR) == OCW3_READ_IRR) c.read_isr = false;
        return;
    }
    if ((value & 0xE0) == EOI_NONSPECIFIC) end_of_interrupt(c, -1);
    if ((value & 0xE0) == EOI_SPECIFIC) end_of_interrupt(c, value & 7);
}

}  // namespace

uint8_t pic_in(uint16_t port) {
    pic_chip& c = chip[port >= 0xA0];
    if (port & 1) return c.imr;
    return c.read_isr ? c.isr : c.irr;
}

void pic_out(uint16_t port, uint8_t value) {
    pic_chip& c = chip[port >= 0xA0];
    if (port & 1)
        c.imr = value;
    else
        command(c, value);
    update();
}

void pic_raise(int irq) {
    chip[irq >= 8].irr |= 1 << (irq & 7);
    update();
}

void pic_lower(int irq) { chip[irq >= 8].irr &= ~(1 << (irq & 7)); }

int pic_acknowledge() {
    std::lock_guard<std::mutex> g(bus_mutex());
    int m = best(chip[0], master_irr());
    if (m < 0) return -1;
    chip[0].isr |= 1 << m;
    int c = 0, level = m;
    if (m == CASCADE && !(chip[0].irr & (1 << CASCADE))) {
        c = 1;
        level = best(chip[1], chip[1].irr);
    }
    chip[c].isr |= 1 << level;
    chip[c].irr &= ~(1 << level);
    update();
    return VECTOR_BASE[c] + level;
}

void pic_default_handler(int vector) {
    std::lock_guard<std::mutex> g(bus_mutex());
    if (vector >= VECTOR_BASE[1] && vector < VECTOR_BASE[1] + 8) end_of_interrupt(chip[1], -1);
    end_of_interrupt(chip[0], -1);
    update();
}

void pic_reset() {
    std::lock_guard<std::mutex> g(bus_mutex());
    chip[0] = POWER_ON[0];
    chip[1] = POWER_ON[1];
}
