/*
 * Holds the shared input state, starting idle; input_reset restores that state.
 */
#include "core/input.h"

int tipka = 0;
int kkk = 0;
int MSTATE_LEFT = 0, MSTATE_RIGHT = 0, MSTATE_MID = 0;

void input_reset() {
    tipka = kkk = 0;
    MSTATE_LEFT = MSTATE_RIGHT = MSTATE_MID = 0;
}
