// The waveform panel: the active buffer as a dot cloud, the marked block, the pick
// pointer and the read-outs; drawn whole or, while recording, piece by piece.
#pragma once
#include <allegro.h>
#include <cstdint>

extern BITMAP* slika1;  // save-under columns of the block markers, 2 x 74
extern BITMAP* slika2;
extern int bio;         // column of the last plotted sample; a recording restarts it at 151

void ispis_wavea();
void ispis_wavea2(long from, long to);
void ispis_bloka();
void ispis_range();
