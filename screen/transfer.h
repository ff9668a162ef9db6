// Selection and editing tools: placing the marked block and the pick pointer, the copy
// row, CROP, CUT, CUT< and CUT>, and clearing a buffer from its icon.
#pragma once
#include <cstdint>

extern int tools_maska;  // edit-tool bits: 0x02 crop, 0x04 cut allowed; 0x10, 0x20 a tool drawn pressed

void transfer_reset();      // the tools as at start-up

int tools_crop(int maska);  // keeps only the marked block, at the main buffer's start
int tools_cut(int maska);   // silences the marked block
void cut_before();          // drops what lies before the pick of the active short buffer
void cut_after();           // silences the active short buffer from its pick on
void select_copy();         // left-button drag that places the marked block
void select_range();        // right-button drag that places the pick pointer
void clear_buffer(int k);   // the small button of buffer k's icon: 8 at once, 0..7 by the menu
// Draws the copy row; a pointer x other than 0 also copies the block into the buffer
// under it (x 5..101 gives Buf#1..Buf#8, beyond that "None").
void ispis_copy(int x, int maska);
// The marked block into short buffer k from its first sample, which then holds material.
void copy_block(int k);
// After the main buffer's working length changed: a block or main-buffer pick placed for
// the old length that does not fit the new one is removed, as a clear removes it.
void fit_selection();

// The index arithmetic, on a buffer b of L samples. A block [start, end) wraps when
// end < start: its tail piece [start, L), then its head piece [0, end).
uint32_t pointer_sample(int x, uint32_t L);  // the sample under pointer column x
void block_copy(unsigned char* to, const unsigned char* b, uint32_t L, uint32_t start, uint32_t end);
void block_crop(unsigned char* b, uint32_t L, uint32_t start, uint32_t end);  // the block to [0, S), silence after
void block_silence(unsigned char* b, uint32_t L, uint32_t start, uint32_t end);
void samples_cut_before(unsigned char* b, uint32_t D, uint32_t p);  // b[p..D) to the start, silence after
void samples_cut_after(unsigned char* b, uint32_t D, uint32_t p);   // b[p..D) silenced
