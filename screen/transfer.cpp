#include "screen/transfer.h"

// Not built yet: selection and editing tools.
int tools_crop(int maska) { return maska; }
int tools_cut(int maska) { return maska; }
void cut_before() {}
void cut_after() {}
void select_copy() {}
void select_range() {}
void clear_buffer(int) {}
void ispis_copy(int, int) {}
