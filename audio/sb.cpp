#include "audio/sb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/mixer.h"
#include "audio/record.h"
#include "core/config.h"
#include "core/quit.h"
#include "platform/bus.h"
#include "platform/cpu.h"
#include "platform/sbcard.h"

uint32_t sb_ioaddr = 0;
uint32_t sb_irq = 7;
uint32_t sb_dmachan = 1;
int32_t HIGHSPEED = 0;
uint32_t sb_buf[2];
uint32_t sb_buflen[2];
int32_t sb_bufnum = 0;
unsigned char* sb_curdata = nullptr;
std::atomic<uint32_t> sb_curlength{0};
std::atomic<int32_t> sb_dma_active{0};

// Recording, block by block:
//
//   sb_rec -> half 0 running --IRQ--> half 1 started, half 0 stored --IRQ--> half 0 started,
//   half 1 stored ... --IRQ, other half has length 0--> end of recording (last block stored)
//   any time: sb_abort -> the part of the running block that arrived is stored -> idle

namespace {

// Card ports, offsets from sb_ioaddr
const uint32_t DSP_RESET = 0x6, DSP_READ = 0xA, DSP_WRITE = 0xC, DSP_READ_STATUS = 0xE;
// DSP commands
const uint8_t CMD_TIME_CONSTANT = 0x40, CMD_ADC_8 = 0x24, CMD_BLOCK_SIZE = 0x48;
const uint8_t CMD_ADC_8_HIGHSPEED = 0x99, CMD_HALT_8 = 0xD0;
const uint8_t DSP_READY = 0xAA;
const uint32_t PROBE_BASES[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
const int READY_TRIES = 100;      // DSP bytes read per base in the probe
const int READ_POLLS = 10000;     // polls of the read status per DSP byte
const int WRITE_POLLS = 65536;    // polls of the write status before a busy DSP is given up
const uint32_t HIGHSPEED_ABOVE = 37000;  // Hz

// 8237 and 8259 ports
const uint16_t DMA_MASK = 0x0A, DMA_MODE = 0x0B, DMA_FLIPFLOP = 0x0C;
const uint8_t DMA_MASK_ON = 4, DMA_MODE_ADC = 0x44;  // single, increment, device to memory
const uint16_t DMA_PAGE[4] = {0x87, 0x83, 0x81, 0x82};
const uint16_t PIC1_CMD = 0x20, PIC1_MASK = 0x21, PIC2_CMD = 0xA0, PIC2_MASK = 0xA1;
const uint8_t EOI = 0x20;
const int CASCADE = 2;

irq_handler previous_vector = nullptr;
int installed_vector = -1;  // -1: no handler installed

void sb_intr_rec();

int vector_of(uint32_t irq) { return irq < 8 ? 8 + (int)irq : 0x70 + (int)irq - 8; }

void sb_write_dac(uint8_t value) {
    for (int i = 0; i < WRITE_POLLS; i++) {
        if (!(port_in(sb_ioaddr + DSP_WRITE) & 0x80)) {
            port_out(sb_ioaddr + DSP_WRITE, value);
            return;
        }
    }
}

uint8_t sb_read_dac(uint32_t base) {
    for (int i = 0; i < READ_POLLS && !(port_in(base + DSP_READ_STATUS) & 0x80); i++) {
    }
    return port_in(base + DSP_READ);
}

void reset_dsp(uint32_t base) {
    port_out(base + DSP_RESET, 1);
    for (int i = 0; i < 4; i++) port_in(base + DSP_RESET);
    port_out(base + DSP_RESET, 0);
}

void sb_reset() { reset_dsp(sb_ioaddr); }

uint32_t sb_initcard() {
    for (uint32_t base : PROBE_BASES) {
        reset_dsp(base);
        for (int i = 0; i < READY_TRIES; i++)
            if (sb_read_dac(base) == DSP_READY) return base;
    }
    return 0;
}

// IRQ and DMA channel from BLASTER's I and D tokens; the base is left to the probe.
void sb_getparams() {
    sb_irq = 7;
    sb_dmachan = 1;
    const char* env = std::getenv("BLASTER");
    if (!env) return;
    char copy[128];
    std::strncpy(copy, env, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    for (char* t = std::strtok(copy, " \t"); t; t = std::strtok(nullptr, " \t")) {
        if (*t == 'I' || *t == 'i') sb_irq = (uint32_t)std::strtoul(t + 1, nullptr, 10);
        if (*t == 'D' || *t == 'd') sb_dmachan = (uint32_t)std::strtoul(t + 1, nullptr, 10);
    }
}

// The first 64 KB boundary in the conventional-memory block, and the one after it.
void sb_init_buffers() {
    uint32_t start = (uint32_t)dos_segment * 16;
    sb_buf[0] = (start + 0xFFFF) & ~0xFFFFu;
    sb_buf[1] = sb_buf[0] + 0x10000;
}

// The card's line open at the interrupt controller; IRQ 8-15 through the slave and its
// cascade line on the master.
void unmask_irq() {
    if (sb_irq < 8) {
        port_out(PIC1_MASK, port_in(PIC1_MASK) & ~(1 << sb_irq));
        return;
    }
    port_out(PIC2_MASK, port_in(PIC2_MASK) & ~(1 << (sb_irq - 8)));
    port_out(PIC1_MASK, port_in(PIC1_MASK) & ~(1 << CASCADE));
}

void sb_empty_buffer(int n) {
    uint32_t len = sb_buflen[n];
    if (!len) return;
    uint32_t p = (uint32_t)PLAYBUF;
    lowmem_read(sb_buf[n], sb_curdata, len);
    sb_curdata += len;
    uint32_t r = sb_curlength.fetch_sub(len) - len;  // still counts the block in the other half
    sb_buflen[n] = r > 2 * p ? p : r > p ? r - p : 0;
}

void end_of_recording() {
    sb_dma_active = 0;
    sb_cleanup_ints();
    recording_ended();
}

void sb_rec_buffer(int n) {
    if (sb_buflen[n] == 0) {
        end_of_recording();
        return;
    }
    uint32_t ch = sb_dmachan, len = sb_buflen[n] - 1, addr = sb_buf[n];
    irq_off();
    unmask_irq();
    port_out(DMA_MASK, (uint8_t)(DMA_MASK_ON + ch));
    port_out(DMA_FLIPFLOP, 0);
    port_out(DMA_MODE, (uint8_t)(DMA_MODE_ADC + ch));
    sb_bufnum = n;
    port_out(DMA_PAGE[ch], (uint8_t)(addr >> 16));
    port_out((uint16_t)(2 * ch), (uint8_t)addr);
    port_out((uint16_t)(2 * ch), (uint8_t)(addr >> 8));
    port_out((uint16_t)(2 * ch + 1), (uint8_t)len);
    port_out((uint16_t)(2 * ch + 1), (uint8_t)(len >> 8));
    port_out(DMA_MASK, (uint8_t)ch);
    irq_on();
    if (HIGHSPEED) {
        sb_write_dac(CMD_BLOCK_SIZE);
        sb_write_dac((uint8_t)len);
        sb_write_dac((uint8_t)(len >> 8));
        sb_write_dac(CMD_ADC_8_HIGHSPEED);
    } else {
        sb_write_dac(CMD_ADC_8);
        sb_write_dac((uint8_t)len);
        sb_write_dac((uint8_t)(len >> 8));
    }
    sb_dma_active = 1;
}

// The next block is started before the finished one is copied, so that the card waits
// only for the programming; the end-of-interrupt comes last, so the card's own
// interrupt cannot enter the handler again while it runs.
void sb_intr_rec() {
    int n = sb_bufnum;
    port_in(sb_ioaddr + DSP_READ_STATUS);
    sb_rec_buffer(1 - n);
    sb_empty_buffer(n);
    port_out(PIC1_CMD, EOI);
    if (sb_irq > 7) port_out(PIC2_CMD, EOI);
    irq_on();
}

void sb_rec(unsigned char* data, uint32_t length) {
    installed_vector = vector_of(sb_irq);
    previous_vector = irq_install(installed_vector, sb_intr_rec);
    sb_curdata = data;
    sb_curlength = length;
    uint32_t p = (uint32_t)PLAYBUF;
    sb_buflen[0] = length > p ? p : length;
    sb_buflen[1] = length > 2 * p ? p : length > p ? length - p : 0;
    sb_rec_buffer(0);
}

uint16_t sb_read_counter() {
    uint16_t count_port = (uint16_t)(2 * sb_dmachan + 1);
    port_out(DMA_FLIPFLOP, 0);
    uint8_t lo = port_in(count_port);
    uint8_t hi = port_in(count_port);
    return (uint16_t)(lo | hi << 8);
}

// The first of BLASTER's tokens that is no setting, "" when each is one: a letter of
// A, D, E, H, I, M, P, T and its number (hexadecimal for the ports A, E, M, P).
std::string unreadable_token(const char* blaster) {
    std::string copy = blaster;
    for (char* t = std::strtok(&copy[0], " \t"); t; t = std::strtok(nullptr, " \t")) {
        char letter = (char)std::toupper((unsigned char)*t);
        bool port = std::strchr("AEMP", letter) != nullptr;
        if (!port && !std::strchr("DHIT", letter)) return t;
        const char* n = t + 1;
        if (!*n) return t;
        for (; *n; n++)
            if (port ? !std::isxdigit((unsigned char)*n) : !std::isdigit((unsigned char)*n)) return t;
    }
    return "";
}

}  // namespace

void sb_transfer_reset() {
    sb_buflen[0] = sb_buflen[1] = 0;
    sb_bufnum = 0;
    sb_curdata = nullptr;
    sb_curlength = 0;
    sb_dma_active = 0;
}

void sb_check_blaster() {
    const char* env = std::getenv("BLASTER");
    if (!env) return;  // the mixer set-up names this one
    sb_getparams();
    unsigned base = blaster_base(env);
    std::string bad = unreadable_token(env);
    if (env[std::strspn(env, " \t")] == 0)
        std::fprintf(stderr, "BLASTER=\"%s\" holds no setting: it reads as A%X I%u D%u.\n", env, base, sb_irq,
                     sb_dmachan);
    else if (!bad.empty())
        std::fprintf(stderr, "BLASTER=\"%s\": \"%s\" is no setting (a letter and a number, as A220 I7 D1 T4): "
                     "it reads as A%X I%u D%u.\n", env, bad.c_str(), base, sb_irq, sb_dmachan);
    if (!sbcard_base_possible(base))
        std::fprintf(stderr, "BLASTER says A%X, a base no card can have (210 to 260 in hex): its mixer will not be set.\n",
                     base);
    sbcard_probe(base, sb_irq, sb_dmachan);
}

uint32_t sb_init() {
    sb_cleanup_ints();
    sb_getparams();
    if (sb_dmachan > 3 || sb_irq > 15) return sb_ioaddr = 0;
    sb_ioaddr = sb_initcard();
    sb_init_buffers();
    return sb_ioaddr;
}

void sb_set_sample_rate(uint32_t rate) {
    HIGHSPEED = rate > HIGHSPEED_ABOVE;
    uint8_t tc = HIGHSPEED ? (uint8_t)((65536u - 256000000u / rate) >> 8) : (uint8_t)(256u - 1000000u / rate);
    sb_write_dac(CMD_TIME_CONSTANT);
    sb_write_dac(tc);
}

uint32_t SoundRec(uint32_t rate, unsigned char* data, uint32_t length) {
    sb_set_sample_rate(rate);
    sb_rec(data, length);
    return length;
}

// Interrupts stay off from the count read until the handler is gone: a block end in
// between would start the next half and store the finished block a second time.
void sb_abort() {
    irq_off();
    uint16_t count = sb_read_counter();
    if (HIGHSPEED)
        sb_reset();
    else
        sb_write_dac(CMD_HALT_8);
    sb_buflen[sb_bufnum] = (sb_buflen[sb_bufnum] - 1u - count) & 0xFFFF;
    if (sb_dma_active == 1) sb_empty_buffer(sb_bufnum);
    sb_dma_active = 0;
    sb_curlength = 0;
    sb_buflen[0] = sb_buflen[1] = 0;
    sb_cleanup_ints();
    irq_on();
}

void sb_cleanup_ints() {
    if (installed_vector < 0) return;
    irq_remove(installed_vector, previous_vector);
    installed_vector = -1;
    previous_vector = nullptr;
}
