#include "platform/sbcard.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/buslock.h"
#include "platform/capture.h"
#include "platform/cpu.h"
#include "platform/dma.h"
#include "platform/mixer_alsa.h"
#include "platform/pic.h"

namespace {

// Card ports, offsets from the base
enum {
    MIXER_INDEX = 0x4,
    MIXER_DATA = 0x5,
    DSP_RESET = 0x6,
    DSP_READ = 0xA,
    DSP_WRITE = 0xC,        // write: command or data; read: write status, bit 7 busy
    DSP_READ_STATUS = 0xE,  // bit 7: data ready; reading acknowledges the 8-bit IRQ
};
// DSP commands
enum {
    CMD_TIME_CONSTANT = 0x40,
    CMD_ADC_8 = 0x24,           // 8-bit single-cycle DMA input, length - 1
    CMD_BLOCK_SIZE = 0x48,      // block size for the high-speed commands, length - 1
    CMD_ADC_8_HIGHSPEED = 0x99, // 8-bit high-speed single-cycle DMA input
    CMD_HALT_8 = 0xD0,
};
const uint8_t DSP_READY = 0xAA;  // the byte a reset leaves to read
// Samples kept while no block runs: far more than any gap between two blocks. When a
// second passes with no next block the ADC stops, as a DSP does after its last block.
const size_t FIFO_SIZE = 65536;

// Parameter bytes that follow each command of the SB Pro DSP (3.xx); 0 for the rest.
struct command_size {
    uint8_t command, params;
};
const command_size COMMAND_SIZES[] = {
    {0x10, 1}, {0x14, 2}, {0x16, 2}, {0x17, 2}, {0x24, 2}, {0x40, 1}, {0x48, 2},
    {0x74, 2}, {0x75, 2}, {0x76, 2}, {0x77, 2}, {0x80, 2}, {0xE0, 1}, {0xE4, 1},
};

// Mixer power-on values (SB Pro): voice, master and FM at level 4 on both sides, the rest 0.
const uint8_t MIXER_POWER_ON[][2] = {{0x04, 0x99}, {0x22, 0x99}, {0x26, 0x99}};

struct dsp_state {
    bool in_reset;
    uint8_t out[4];  // bytes waiting at the read port
    int out_count;
    uint8_t last_read;
    uint8_t command, params[2];
    int params_wanted, params_got;
    uint8_t time_constant;
    uint32_t highspeed_block;  // block length set by 0x48
    bool sampling;             // the ADC runs: samples go to DMA or wait in the FIFO
    unsigned episode;          // sampling runs since start-up
    uint32_t rate;             // Hz, of the running sampling
    bool transferring;         // a block is in progress
    bool highspeed;            // ... in high-speed mode: commands are ignored
    uint32_t remaining;        // samples of the block still to transfer
    bool irq_pending;          // raised, not yet acknowledged at DSP_READ_STATUS
    size_t fifo_head, fifo_count;
};

struct card_state {
    bool configured;
    bool present;
    uint16_t base;
    int irq, dma;
    dsp_state dsp;
    uint8_t fifo[FIFO_SIZE];  // samples taken, not yet moved by DMA
    uint8_t mixer_index;
    uint8_t mixer[256];
};
card_state card;

int params_of(uint8_t command) {
    for (const command_size& c : COMMAND_SIZES)
        if (c.command == command) return c.params;
    return 0;
}

void stop_sampling() {
    dsp_state& d = card.dsp;
    if (d.sampling) capture_stop();
    d.sampling = d.transferring = d.highspeed = false;
    d.fifo_head = d.fifo_count = 0;
}

void dsp_reset() {
    dsp_state& d = card.dsp;
    stop_sampling();
    d.out[0] = DSP_READY;
    d.out_count = 1;
    d.params_wanted = d.params_got = 0;
    if (d.irq_pending) pic_lower(card.irq);
    d.irq_pending = false;
}

// Moves waiting samples through the DMA channel while a block runs; the block's last
// sample raises the IRQ and the DSP stops until it is programmed again.
void pump() {
    dsp_state& d = card.dsp;
    while (d.transferring && d.fifo_count) {
        if (dma_write(card.dma, card.fifo[d.fifo_head]) == DMA_REFUSED) return;
        d.fifo_head = (d.fifo_head + 1) % FIFO_SIZE;
        d.fifo_count--;
        if (--d.remaining) continue;
        d.transferring = d.highspeed = false;
        d.irq_pending = true;
        pic_raise(card.irq);
    }
}

void start_block(uint32_t length, bool highspeed) {
    dsp_state& d = card.dsp;
    uint32_t rate = highspeed ? 256000000u / (65536u - ((uint32_t)d.time_constant << 8))
                              : 1000000u / (256u - d.time_constant);
    if (!d.sampling || rate != d.rate) {
        if (d.sampling) capture_stop();
        d.fifo_head = d.fifo_count = 0;
        d.sampling = true;
        d.rate = rate;
        capture_start(rate, ++d.episode);
    }
    d.transferring = true;
    d.highspeed = highspeed;
    d.remaining = length;
    pump();
}

void execute() {
    dsp_state& d = card.dsp;
    uint32_t length = (d.params[0] | d.params[1] << 8) + 1u;
    switch (d.command) {
    case CMD_TIME_CONSTANT: d.time_constant = d.params[0]; break;
    case CMD_ADC_8: start_block(length, false); break;
    case CMD_BLOCK_SIZE: d.highspeed_block = length; break;
    case CMD_ADC_8_HIGHSPEED: start_block(d.highspeed_block, true); break;
    case CMD_HALT_8: stop_sampling(); break;
    default: break;
    }
}

void dsp_write(uint8_t value) {
    dsp_state& d = card.dsp;
    if (d.highspeed) return;  // a high-speed transfer ignores everything but a reset
    if (d.params_wanted) {
        d.params[d.params_got++ & 1] = value;
        if (d.params_got < d.params_wanted) return;
        d.params_wanted = 0;
        execute();
        return;
    }
    d.command = value;
    d.params_got = 0;
    d.params_wanted = params_of(value);
    if (!d.params_wanted) execute();
}

void mixer_reset() {
    std::memset(card.mixer, 0, sizeof card.mixer);
    for (const auto& r : MIXER_POWER_ON) card.mixer[r[0]] = r[1];
}

void write_mixer_data(uint8_t value) {
    if (card.mixer_index == 0) {
        mixer_reset();
        alsa_mixer_apply_all(card.mixer);
        return;
    }
    card.mixer[card.mixer_index] = value;
    alsa_mixer_apply(card.mixer_index, value);
}

// "A220 I7 D1": base in hex, IRQ and 8-bit DMA channel in decimal, any order; a letter
// left out keeps its default. False when a token cannot be read or a jumper does not exist.
bool parse_jumpers(const char* text, uint16_t& base, int& irq, int& dma) {
    char copy[64];
    if (!*text || std::strlen(text) >= sizeof copy) return false;
    std::strcpy(copy, text);
    for (char* t = std::strtok(copy, " \t"); t; t = std::strtok(nullptr, " \t")) {
        char letter = (char)std::toupper((unsigned char)*t);
        char* end;
        long v = std::strtol(t + 1, &end, letter == 'A' ? 16 : 10);
        if (end == t + 1 || *end || !std::isxdigit((unsigned char)t[1])) return false;
        switch (letter) {
        case 'A': base = (uint16_t)(v > 0xFFFF || v < 0 ? 0 : v); break;
        case 'I': irq = v > 99 || v < 0 ? -1 : (int)v; break;
        case 'D': dma = v > 99 || v < 0 ? -1 : (int)v; break;
        default: return false;
        }
    }
    return sbcard_base_possible(base) && irq >= 2 && irq <= 15 && dma >= 0 && dma <= 3;
}

// The jumpers KESTRA_CARD gives (the defaults when unset); false when it cannot be read.
bool setting_jumpers(bool& present, uint16_t& base, int& irq, int& dma) {
    present = true;
    base = 0x220;
    irq = 7;
    dma = 1;
    const char* env = std::getenv("KESTRA_CARD");
    if (!env) return true;
    if (std::strcmp(env, "none") == 0) {
        present = false;
        return true;
    }
    return parse_jumpers(env, base, irq, dma);
}

void read_jumpers() {
    if (setting_jumpers(card.present, card.base, card.irq, card.dma)) return;
    std::fprintf(stderr, "KESTRA_CARD=\"%s\": needs a base 210..260, IRQ 2..15 and DMA 0..3; no card fitted.\n",
                 std::getenv("KESTRA_CARD"));
    card.present = false;
}

void power_on() {
    dsp_reset();
    unsigned episode = card.dsp.episode;  // runs keep their numbers across a power cycle
    card.dsp = dsp_state{};
    card.dsp.episode = episode;
    read_jumpers();
    card.mixer_index = 0;
    mixer_reset();
    card.configured = true;
}

// The card's register at a port, or -1 when the port is not the card's.
int offset(uint16_t port) {
    if (!card.configured) power_on();
    if (!card.present || port < card.base || port > card.base + 0xF) return -1;
    return port - card.base;
}

}  // namespace

uint8_t sbcard_in(uint16_t port) {
    dsp_state& d = card.dsp;
    switch (offset(port)) {
    case MIXER_INDEX: return card.mixer_index;
    case MIXER_DATA: return card.mixer[card.mixer_index];
    case DSP_READ:
        if (d.out_count) {
            d.last_read = d.out[0];
            std::memmove(d.out, d.out + 1, --d.out_count);
        }
        return d.last_read;
    case DSP_WRITE: return 0x7F;  // never busy
    case DSP_READ_STATUS:
        if (d.irq_pending) pic_lower(card.irq);
        d.irq_pending = false;
        return d.out_count ? 0xFF : 0x7F;
    default: return 0xFF;
    }
}

void sbcard_out(uint16_t port, uint8_t value) {
    switch (offset(port)) {
    case MIXER_INDEX: card.mixer_index = value; break;
    case MIXER_DATA: write_mixer_data(value); break;
    case DSP_RESET:
        if (value & 1) card.dsp.in_reset = true;
        else if (card.dsp.in_reset) {
            card.dsp.in_reset = false;
            dsp_reset();
        }
        break;
    case DSP_WRITE: dsp_write(value); break;
    default: break;
    }
}

void sbcard_feed(const uint8_t* samples, size_t count, unsigned episode) {
    cpu_port_enter();
    {
        std::lock_guard<std::mutex> g(bus_mutex());
        dsp_state& d = card.dsp;
        for (size_t i = 0; i < count && d.sampling && d.episode == episode; i++) {
            if (d.fifo_count == FIFO_SIZE || (!d.transferring && d.fifo_count >= d.rate)) {
                stop_sampling();  // a second passed without a next block: the ADC stops
                break;
            }
            card.fifo[(d.fifo_head + d.fifo_count++) % FIFO_SIZE] = samples[i];
            pump();
        }
    }
    cpu_port_leave();
}

void sbcard_configure() {
    std::lock_guard<std::mutex> g(bus_mutex());
    power_on();
}

bool sbcard_base_possible(unsigned base) { return base >= 0x210 && base <= 0x260 && (base & 0xF) == 0; }

bool sbcard_setting_readable() {
    bool present;
    uint16_t base;
    int irq, dma;
    return setting_jumpers(present, base, irq, dma);
}

void sbcard_probe(unsigned base, unsigned irq, unsigned dma) {
    bool present;
    uint16_t card_base;
    int card_irq, card_dma;
    if (!setting_jumpers(present, card_base, card_irq, card_dma) || !present) return;  // no card: the driver says so
    if (irq > 15)
        std::fprintf(stderr, "BLASTER says I%u, the card can use IRQ 2 to 15 only: recording will not work.\n", irq);
    else if (irq != (unsigned)card_irq)
        std::fprintf(stderr, "BLASTER says I%u, the card is set to I%d: recording will not work.\n", irq, card_irq);
    if (dma > 3)
        std::fprintf(stderr, "BLASTER says D%u, the card can use DMA 0 to 3 only: recording will not work.\n", dma);
    else if (dma != (unsigned)card_dma)
        std::fprintf(stderr, "BLASTER says D%u, the card is set to D%d: recording will not work.\n", dma, card_dma);
    if (sbcard_base_possible(base) && base != card_base)
        std::fprintf(stderr, "BLASTER says A%X, the card is at A%X: its mixer will not be set.\n", base, card_base);
}
