// The waveform panel: the active buffer as a dot cloud, the marked block, the pick
// pointer and the read-outs; drawn whole or, while recording, piece by piece.
#pragma once
#include <allegro.h>
#include <cstdint>

#include "screen/layout.h"

// The panel's geometry by coordinate: the sample area with its centre line, the
// frame's right edge, the selection bar above and the position strip below.
const int WAVE_X1 = WAVE_AREA.x1, WAVE_X2 = WAVE_AREA.x2;  // the sample area's columns
const int WAVE_Y1 = WAVE_AREA.y1, WAVE_Y2 = WAVE_AREA.y2;  // and rows
const int WAVE_CENTRE = 115;                               // the row of silence
const int WAVE_FRAME_X2 = WAVE_PANEL.x2;  // the frame's and the centre line's last column
const int SELECTION_Y1 = SELECTION_BAR.y1, SELECTION_Y2 = SELECTION_BAR.y2;  // the selection bar's rows
const int STRIP_X1 = STRIP.x1, STRIP_Y1 = STRIP.y1, STRIP_X2 = STRIP.x2, STRIP_Y2 = STRIP.y2;  // the position strip

extern BITMAP* slika1;  // save-under columns of the block markers, 2 x 74
extern BITMAP* slika2;
extern int bio;                          // sample column of the last plotted sample
extern uint32_t oldblock_start, oldblock_end;  // the block as last drawn; 0xFFFFFFFF forces a redraw
extern uint32_t oldrange_start;          // the pick position as last drawn

// Columns of a position in the active buffer: the dots', and the markers' (single
// precision, up to two columns right of the dots near the right end).
int sample_column(uint32_t i);
int marker_column(uint32_t p);
int sample_row(unsigned char s);  // 41 (s = 0) .. 188 (s = 255); 115 is silence

void wave_reset();   // nothing drawn yet: the next block and pick are drawn whatever they are
void ispis_wavea();  // full redraw: frame, read-outs, all samples, overlays
void wave_redraw();  // the same with the pointer hidden first
// Plots the samples wav1 + 1, wav1 + 1 + step, ... below wav2, clipped to the buffer;
// (0, L - 1) is the full redraw and runs the tick every 1000 samples.
void ispis_wavea2(long wav1, long wav2);
void ispis_bloka();  // the marked block, when its start has moved
void ispis_range();  // the pick line, when the pick has moved
