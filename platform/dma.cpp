#include "platform/dma.h"

#include "platform/cpu.h"

namespace {

// Register ports of the 8237 at 0x00
enum {
    DMA_STATUS = 0x08,  // read: terminal-count bits 0-3, cleared by the read; write: command
    DMA_REQUEST = 0x09,
    DMA_MASK = 0x0A,    // single mask bit: bit 2 set = mask, bits 1-0 channel
    DMA_MODE = 0x0B,
    DMA_FLIPFLOP = 0x0C,
    DMA_MASTER_CLEAR = 0x0D,
    DMA_CLEAR_MASKS = 0x0E,
    DMA_ALL_MASKS = 0x0F,
};
// Mode register fields
const uint8_t MODE_TRANSFER = 0x0C, MODE_WRITE = 0x04;  // write = device to memory
const uint8_t MODE_AUTOINIT = 0x10, MODE_DECREMENT = 0x20;
const uint16_t PAGE_PORT[4] = {0x87, 0x83, 0x81, 0x82};

struct dma_channel {
    uint16_t base_address, base_count;  // as programmed, for auto-initialisation
    uint16_t address, count;            // current; count is transfers still to come minus one
    uint8_t page, mode;
    bool unmasked;  // false at power-on: every channel starts masked
};

struct dma_state {
    dma_channel ch[4];
    bool flipflop;  // false: the next byte is the low byte
    uint8_t status;
};
dma_state dma;

void master_clear() {
    for (dma_channel& c : dma.ch) c.unmasked = false;
    dma.flipflop = false;
    dma.status = 0;
}

int page_channel(uint16_t port) {
    for (int i = 0; i < 4; i++)
        if (PAGE_PORT[i] == port) return i;
    return -1;
}

// The next byte of a 16-bit register through the flip-flop.
uint8_t read_half(uint16_t value) {
    uint8_t b = dma.flipflop ? value >> 8 : value & 0xFF;
    dma.flipflop = !dma.flipflop;
    return b;
}

void write_half(uint16_t& base, uint16_t& current, uint8_t value) {
    base = dma.flipflop ? (uint16_t)((base & 0x00FF) | value << 8) : (uint16_t)((base & 0xFF00) | value);
    current = base;
    dma.flipflop = !dma.flipflop;
}

}  // namespace

uint8_t dma_in(uint16_t port) {
    int p = page_channel(port);
    if (p >= 0) return dma.ch[p].page;
    if (port < DMA_STATUS) {
        dma_channel& c = dma.ch[port >> 1];
        return read_half(port & 1 ? c.count : c.address);
    }
    if (port == DMA_STATUS) {
        uint8_t s = dma.status;
        dma.status &= 0xF0;
        return s;
    }
    return 0xFF;
}

void dma_out(uint16_t port, uint8_t value) {
    int p = page_channel(port);
    if (p >= 0) {
        dma.ch[p].page = value;
        return;
    }
    if (port < DMA_STATUS) {
        dma_channel& c = dma.ch[port >> 1];
        if (port & 1)
            write_half(c.base_count, c.count, value);
        else
            write_half(c.base_address, c.address, value);
        return;
    }
    switch (port) {
    case DMA_MASK: dma.ch[value & 3].unmasked = !(value & 4); break;
    case DMA_MODE: dma.ch[value & 3].mode = value; break;
    case DMA_FLIPFLOP: dma.flipflop = false; break;
    case DMA_MASTER_CLEAR: master_clear(); break;
    case DMA_CLEAR_MASKS:
        for (dma_channel& c : dma.ch) c.unmasked = true;
        break;
    case DMA_ALL_MASKS:
        for (int i = 0; i < 4; i++) dma.ch[i].unmasked = !(value & (1 << i));
        break;
    default: break;  // command and request registers: nothing to model
    }
}

dma_result dma_write(int channel, uint8_t value) {
    dma_channel& c = dma.ch[channel & 3];
    if (!c.unmasked || (c.mode & MODE_TRANSFER) != MODE_WRITE) return DMA_REFUSED;
    lowmem_write((uint32_t)c.page << 16 | c.address, &value, 1);
    c.address += c.mode & MODE_DECREMENT ? -1 : 1;  // wraps within the 64 KB page
    if (c.count-- != 0) return DMA_DONE;
    dma.status |= 1 << (channel & 3);
    if (c.mode & MODE_AUTOINIT) {
        c.address = c.base_address;
        c.count = c.base_count;
    } else {
        c.unmasked = false;
    }
    return DMA_TERMINAL;
}

void dma_reset() { master_clear(); }
