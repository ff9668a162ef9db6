// The program's own Sound Blaster recording driver: finds the card, sets the rate and
// moves the ADC's samples into the main buffer by DMA, one interrupt per PLAYBUF block.
#pragma once
#include <atomic>
#include <cstdint>

extern uint32_t sb_ioaddr;                  // DSP base port, 0 = no card
extern uint32_t sb_irq;                     // the card's IRQ line
extern uint32_t sb_dmachan;                 // the card's 8-bit DMA channel
extern int32_t HIGHSPEED;                   // 1 above 37000 Hz
extern std::atomic<uint32_t> sb_curlength;  // samples not yet stored, block in flight included
extern std::atomic<int32_t> sb_dma_active;  // 1 while a transfer runs

uint32_t sb_init();  // base port, or 0 when no card answered
uint32_t SoundRec(uint32_t rate, unsigned char* data, uint32_t length);
void sb_abort();     // stops a running transfer and stores what has arrived
void sb_cleanup_ints();
