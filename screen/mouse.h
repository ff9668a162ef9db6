// The mouse pointer: its arrow sprite, show and hide with the visible flag, hit tests.
#pragma once
#include <allegro.h>

#include "screen/layout.h"

extern int Maktivan;         // 1 while the pointer is shown
extern BITMAP* arrow_sprite; // the 32 x 32 arrow

BITMAP* make_arrow();  // the arrow sprite, hot spot (1, 1); nullptr when out of memory
void mouse_Show();
void mouse_Hide();
int mouse_InBox(int x1, int y1, int x2, int y2);
int mouse_InRegion(const region& r);  // the same over a region of the layout
void set_limit(int mode);  // 0 = the pointer stays in (0, 12)-(638, 468)
// A held arrow of a control: one step at once, then one every 120 ms while the left
// button is held, the tick running. step(v, left) gives the next value, show(v, pressed)
// draws it with its arrow pressed (1 left, 2 right); the last value is returned, for the
// caller to draw released.
long hold_arrow(long v, bool left, long (*step)(long v, bool left), void (*show)(long v, int pressed));
