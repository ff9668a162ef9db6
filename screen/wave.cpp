#include "screen/wave.h"

BITMAP* slika1 = nullptr;
BITMAP* slika2 = nullptr;
int bio = 151;

// Not built yet: the waveform view.
void ispis_wavea() {}
void ispis_wavea2(long, long) {}
void ispis_bloka() {}
void ispis_range() {}
