#include "audio/sb.h"

uint32_t sb_ioaddr = 0;
uint32_t sb_irq = 7;
uint32_t sb_dmachan = 1;
int32_t HIGHSPEED = 0;
std::atomic<uint32_t> sb_curlength{0};
std::atomic<int32_t> sb_dma_active{0};

// Not built yet: the driver comes with the emulated card.
uint32_t sb_init() { return 0; }
uint32_t SoundRec(uint32_t, unsigned char*, uint32_t length) { return length; }
void sb_abort() {}
void sb_cleanup_ints() {}
