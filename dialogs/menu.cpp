/*
 * The pop-up menu and the line editor draw straight to the screen and block in their own loops,
 * calling kuca, check_signals and idle on each waiting pass. place_menu puts the menu's origin in
 * the shared dlg_ variables, and the hit test and row drawing work relative to it, so it has to
 * run first. otvori_menu saves the screen beneath, follows the pointer, restores the screen and
 * then hands the choice to load_save. The editor's result lives in unos, which that dialog also
 * writes, so it lasts only until the next edit or dialog.
 */
#include "dialogs/menu.h"

#include <allegro.h>

#include <cstring>

#include "audio/buffers.h"
#include "core/keycodes.h"
#include "core/input.h"
#include "core/quit.h"
#include "core/tick.h"
#include "dialogs/wav.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"

int dlg_x1 = 0, dlg_y1 = 0;
int dlg_x1l = 0, dlg_y1l = 0;
char unos[80];

namespace {

const int MENU_X = MENU_BOX.x1, MENU_Y = MENU_BOX.y1, MENU_STEP = SHORT_STEP;
const int MENU_W = MENU_BOX.x2 - MENU_BOX.x1, MENU_H = MENU_BOX.y2 - MENU_BOX.y1;
const char* const ITEM_NAMES[] = {"Load", "Save", "Clear", "Volume"};

const int LARGE_FONT = 2;

void place_menu(int buffer_number) {
    dlg_x1 = MENU_X + MENU_STEP * buffer_number;
    dlg_y1 = MENU_Y;
    dlg_x1l = MENU_W;
    dlg_y1l = MENU_H;
}

// A region of the layout's menu where the menu stands now.
region placed(region r) { return moved(r, dlg_x1 - MENU_X, dlg_y1 - MENU_Y); }

int item_under_pointer() {
    // The index maps straight to a choice, 0 to M_LOAD and 3 to M_VOLUME, so MENU_ITEMS must keep
    // the enum's order.
    for (int i = 0; i < 4; i++)
        if (mouse_InRegion(placed(MENU_ITEMS[i]))) return M_LOAD + i;
    return M_NONE;
}

}  // namespace

void ispis_menu(int buffer_number, int item) {
    place_menu(buffer_number);
    // Read before hiding, so that a pointer already hidden by the caller stays hidden.
    int shown = Maktivan;
    mouse_Hide();
    bool empty = buf[buffer_number].zauzet == 0;
    for (int r = 0; r < 4; r++) {
        bool lit = item == M_LOAD + r;
        region_fill(placed(moved(MENU_ROW, 0, MENU_ROW_STEP * r)), lit ? COL_WHITE : COL_BG);
        int y = dlg_y1 + 2 + MENU_ROW_STEP * r;
        textout_ex(screen, font, ITEM_NAMES[r], dlg_x1 + 5, y, lit ? COL_BG : COL_WHITE, -1);
        if (empty && r > 0) textout_ex(screen, font, ITEM_NAMES[r], dlg_x1 + 5, y, COL_MIDGREY, -1);
    }
    if (shown) mouse_Show();
}

int otvori_menu(int buffer_number, int predizbor) {
    place_menu(buffer_number);
    mouse_Hide();
    // Both corners of the box are drawn, hence the extra pixel each way. If the bitmap can't be
    // created the menu still works, but nothing is restored.
    BITMAP* under = create_bitmap(dlg_x1l + 1, dlg_y1l + 1);
    if (under) blit(screen, under, dlg_x1, dlg_y1, 0, 0, dlg_x1l + 1, dlg_y1l + 1);
    box(dlg_x1, dlg_y1, dlg_x1 + dlg_x1l, dlg_y1 + dlg_y1l);
    int izbor = predizbor;
    if (predizbor == M_NONE) {
        int drawn = -1;  // the first pass always draws
        while (mouse_b & 1) {
            kuca(3);
            mouse_Show();
            int item = item_under_pointer();
            if (item != drawn) {
                ispis_menu(buffer_number, item);
                drawn = item;
            }
            check_signals();
            idle();
        }
        // Sampled again after the release: letting go outside the rows gives M_NONE.
        izbor = item_under_pointer();
    }
    // The restore must come before load_save, which moves the dlg_ variables to its own box.
    mouse_Hide();
    if (under) {
        blit(under, screen, 0, 0, dlg_x1, dlg_y1, dlg_x1l + 1, dlg_y1l + 1);
        destroy_bitmap(under);
    }
    if (izbor != M_LOAD && buf[buffer_number].zauzet == 0) izbor = M_NONE;
    if (izbor == M_LOAD || izbor == M_SAVE || izbor == M_VOLUME) load_save(buffer_number, izbor);
    return izbor;
}

int wait_key(int maska) {
    while (!keypressed()) {
        kuca(maska);
        check_signals();
        idle();
    }
    return readkey();
}

// Overwrite editing: the field keeps its length, typing replaces the character under
// the cursor, and Backspace blanks the one before it.
char* input(const char* text, int len, int font2, int x, int y) {
    if (len > (int)sizeof unos - 1) len = (int)sizeof unos - 1;
    if (len < 0) len = 0;
    FONT* f = font2 == LARGE_FONT ? (FONT*)datafile[0].dat : font;
    int w = font2 == LARGE_FONT ? 10 : 8;
    int h = 8 * font2;
    // Blanks pad a short text to len; `text` must not be unos itself, which is wiped here.
    std::memset(unos, ' ', len);
    for (int i = 0; i < len && text[i]; i++) unos[i] = text[i];
    unos[len] = 0;
    int pos = 0;
    for (;;) {
        mouse_Hide();
        rectfill(screen, x, y - 2, x + len * w, y + h, COL_BG);
        textout_ex(screen, f, unos, x, y - 2, COL_WHITE, -1);
        if (pos < len) hline(screen, x + w * pos, y + h - 1, x + w * (pos + 1), COL_WHITE);
        kuca(1);
        kkk = wait_key(1);
        kuca(1);
        // The low byte is the character; the arrows are told by the whole code.
        int c = kkk & 0xFF;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (c == CH_ENTER) break;
        if (c == CH_ESCAPE) return nullptr;
        if (c >= ' ' && c <= 'Z') {
            if (pos < len) unos[pos++] = (char)c;
        } else if (c == CH_BACKSPACE) {
            if (pos > 0) unos[--pos] = ' ';
        } else if (kkk == KC_RIGHT) {
            if (pos < len) pos++;
        } else if (kkk == KC_LEFT) {
            if (pos > 0) pos--;
        }
    }
    mouse_Hide();
    box(x, y, x + len * w, y + h);
    textout_ex(screen, f, unos, x, y, COL_WHITE, -1);
    return unos;
}
