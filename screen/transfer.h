// Selection and editing tools: placing the marked block and the pick pointer, the copy
// row, CROP, CUT, CUT< and CUT>, and clearing a buffer from its icon.
#pragma once

int tools_crop(int maska);
int tools_cut(int maska);
void cut_before();
void cut_after();
void select_copy();
void select_range();
void clear_buffer(int k);
void ispis_copy(int x, int maska);
