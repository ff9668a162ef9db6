#include "core/loop.h"

#include <allegro.h>

#include "core/quit.h"
#include "core/tick.h"
#include "platform/cpu.h"
#include "screen/mouse.h"

int work_status = WS_NO_FFT | WS_NO_DECODE;
int tools_maska = 7;
int tipka = 0;
int kkk = 0;
int MSTATE_LEFT = 0, MSTATE_RIGHT = 0, MSTATE_MID = 0;

namespace {

int button_state(int state, bool down) { return down ? (state == 0 ? 1 : 2) : 0; }

}  // namespace

// Placeholders until the loop's own mechanism lands.
void ws_post(int, int) {}
int ws_apply(int status) { return status; }

// The spine of the loop: the QUIT button and Alt+X; the full tables come with the screen.
void glavna_petlja() {
    do {
        izlaz = 0;
        MSTATE_LEFT = button_state(MSTATE_LEFT, mouse_b & 1);
        MSTATE_RIGHT = button_state(MSTATE_RIGHT, mouse_b & 2);
        MSTATE_MID = button_state(MSTATE_MID, mouse_b & 4);
        if (MSTATE_LEFT == 1 && mouse_InBox(587, 261, 636, 271)) quit();
        tipka = 0;
        if (keypressed()) {
            kkk = readkey();
            if (kkk == 0x2D00) izlaz = 1;
        }
        kuca(1);
        mouse_Show();
        check_signals();
        cpu_idle();
    } while (izlaz != 1);
}
