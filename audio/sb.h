// The program's own Sound Blaster recording driver: finds the card, sets the rate and
// moves the ADC's samples into the main buffer by DMA, one interrupt per PLAYBUF block,
// the two halves of the conventional-memory block alternating.
#pragma once
#include <atomic>
#include <cstdint>

extern uint32_t sb_ioaddr;                  // DSP base port, 0 = no card
extern uint32_t sb_irq;                     // the card's IRQ line
extern uint32_t sb_dmachan;                 // the card's 8-bit DMA channel
extern int32_t HIGHSPEED;                   // 1 above 37000 Hz
extern uint32_t sb_buf[2];                  // physical addresses of DMA halves 0 and 1
extern uint32_t sb_buflen[2];               // samples of each half's next block, 0 = none
extern int32_t sb_bufnum;                   // the half being filled
extern unsigned char* sb_curdata;           // where the next completed block is stored
extern std::atomic<uint32_t> sb_curlength;  // samples not yet stored, block in flight included
extern std::atomic<int32_t> sb_dma_active;  // 1 while a transfer runs

void sb_transfer_reset();  // no transfer running, no block pending: the state before the first recording

// Reads BLASTER, probes for the card, sets up the halves; the base port, or 0 when no
// card answered or BLASTER names a DMA channel above 3 or an IRQ above 15.
uint32_t sb_init();
// Start-up: names in one line each what BLASTER gives that the card cannot use.
void sb_check_blaster();
void sb_set_sample_rate(uint32_t rate);
// Starts recording `length` samples into `data`; returns at once with `length`.
uint32_t SoundRec(uint32_t rate, unsigned char* data, uint32_t length);
void sb_abort();  // stops a running transfer, stores what has arrived, removes the handler
void sb_cleanup_ints();  // restores the vector; safe when nothing is installed
