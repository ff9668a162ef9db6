/*
 * Keeps one flag in step with Allegro's show_mouse, so repeated show or hide calls do nothing, and
 * tests the pointer against boxes with both edges included. Show and hide do not nest: one
 * mouse_Show undoes any number of mouse_Hide calls. hold_arrow works through callbacks, so the
 * control supplies both the stepping and the drawing.
 */
#include "screen/mouse.h"

#include "core/tick.h"
#include "screen/grafika.h"

int Maktivan = 0;
BITMAP* arrow_sprite = nullptr;

namespace {

const int REPEAT_MS = 120;  // a held arrow steps this often

struct sprite_line {
    int x1, y1, x2, y2;
};

// The arrow: white fill, then the opaque black outline over it.
const sprite_line ARROW_FILL[] = {
    {1, 1, 1, 1},   {1, 2, 2, 2},   {1, 3, 3, 3},   {1, 4, 4, 4},   {1, 5, 5, 5},
    {1, 6, 6, 6},   {1, 7, 7, 7},   {1, 8, 8, 8},   {1, 9, 9, 9},   {1, 10, 9, 10},
    {1, 11, 6, 11}, {1, 12, 3, 12}, {5, 12, 7, 12}, {1, 13, 2, 13}, {5, 13, 7, 13},
    {1, 14, 1, 14}, {6, 14, 8, 14}, {6, 15, 8, 15}, {7, 16, 8, 16},
};
const sprite_line ARROW_OUTLINE[] = {
    {0, 0, 0, 14},  {1, 14, 4, 12},  {4, 12, 6, 16}, {7, 17, 9, 17},
    {10, 16, 7, 11}, {7, 11, 10, 9}, {1, 0, 10, 9},
};

}  // namespace

BITMAP* make_arrow() {
    BITMAP* b = create_bitmap(32, 32);
    if (!b) return nullptr;
    // create_bitmap leaves the pixels undefined, so the ground is filled before the arrow is
    // drawn.
    clear_to_color(b, COL_BG);
    for (const sprite_line& l : ARROW_FILL) line(b, l.x1, l.y1, l.x2, l.y2, COL_WHITE);
    for (const sprite_line& l : ARROW_OUTLINE) line(b, l.x1, l.y1, l.x2, l.y2, COL_BLACK);
    return b;
}

void mouse_Show() {
    if (Maktivan) return;
    show_mouse(screen);
    Maktivan = 1;
}

void mouse_Hide() {
    if (!Maktivan) return;
    show_mouse(nullptr);
    Maktivan = 0;
}

int mouse_InBox(int x1, int y1, int x2, int y2) {
    return x1 <= mouse_x && mouse_x <= x2 && y1 <= mouse_y && mouse_y <= y2;
}

int mouse_InRegion(const region& r) { return mouse_InBox(r.x1, r.y1, r.x2, r.y2); }

void set_limit(int) { set_mouse_range(0, 12, 638, 468); }

long hold_arrow(long v, bool left, long (*step)(long v, bool left), void (*show)(long v, int pressed)) {
    do {
        kuca(1);
        v = step(v, left);
        show(v, left ? 1 : 2);
        // The button is read only after this wait, so a click released within 120 ms gives exactly
        // one step.
        rest_fed(REPEAT_MS);
    } while (mouse_b & 1);
    return v;
}
