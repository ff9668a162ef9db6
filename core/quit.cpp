#include "core/quit.h"

#include <signal.h>
#include <unistd.h>

#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "core/keycodes.h"
#include "core/input.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/cpu.h"
#include "platform/signals.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/wave.h"
#include "transmit/send.h"
#include "transmit/tx.h"

int izlaz = 0;
long dos_segment = -1;

const char* const FAREWELL =
    "73 de VARGO\n"
    "Packet radio mailbox: VARGO @ VARGO.EU\n"
    "E-mail: vargo@example.org\n"
    "Web: http://kestra.example.org/";

namespace {

const char* const FAREWELL_LEAD = "73 de VARGO";

bool cleaning = false;

}  // namespace

void error_hapend(const char* message) {
    if (cleaning) {
        // A failure inside the clean-up itself: release the transmitter, say it and leave.
        PTT(0);
        std::printf("\n\n\n%s\n", message);
        std::exit(1);
    }
    cleaning = true;
    stop_recording();
    stop_playback();
    stop_tx_stream();
    PTT(0);
    if (dos_segment >= 0) lowmem_free(dos_segment);
    dos_segment = -1;
    free_buffere();
    mixer_restore();
    std::free(tx_sinus);
    tx_sinus = nullptr;
    std::free(txtext);
    txtext = nullptr;
    if (slika1) destroy_bitmap(slika1);
    if (slika2) destroy_bitmap(slika2);
    slika1 = slika2 = nullptr;
    if (mouse_driver) {
        show_mouse(nullptr);
        remove_mouse();
    }
    if (arrow_sprite) destroy_bitmap(arrow_sprite);
    arrow_sprite = nullptr;
    if (datafile) unload_datafile(datafile);
    datafile = nullptr;
    if (gfx_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    else if (isatty(STDOUT_FILENO))
        std::fputs("\033[H\033[2J", stdout);  // text mode is entered anew: a clear screen
    std::printf("\n\n\n%s\n", message);
    std::fflush(stdout);
    cleaning = false;
    if (std::strncmp(message, FAREWELL_LEAD, std::strlen(FAREWELL_LEAD)) == 0) return;
    std::exit(1);
}

void ispis_quit() {
    region_button(COL_LIGHTGREY, QUIT_BUTTON, -1);
    textout_ex(screen, font, QUIT_LABEL, QUIT_LABEL_X, QUIT_LABEL_Y, COL_WHITE, -1);
}

// The transmit audio stops for the prompt, and the transmitter with it: otherwise a "no"
// would leave PTT keyed with nothing to send until the next STOP. After a "no" the
// transmission and the playback end as STOP ends them, so that SEND, TUN and PLAY no
// longer show what the prompt stopped; a recording goes on.
void quit() {
    stop_tx_stream();
    PTT(0);
    stop_playback();
    mouse_Hide();
    region_button(COL_YELLOW, QUIT_BUTTON, 1);
    textout_ex(screen, font, QUIT_LABEL, QUIT_LABEL_X + 1, QUIT_LABEL_Y + 1, COL_BG, -1);
    const region& p = QUIT_PROMPT;
    BITMAP* under = create_bitmap(p.x2 - p.x1 + 1, p.y2 - p.y1 + 1);
    if (under) blit(screen, under, p.x1, p.y1, 0, 0, under->w, under->h);
    region_box(p);
    textout_ex(screen, font, "Are you sure ? (Y/N)", 474, 276, COL_WHITE, -1);
    // Only the key is waited for; a recording goes on by its interrupts.
    while (!keypressed()) {
        check_signals();
        idle();
    }
    kkk = readkey();
    kuca(1);
    if (kkk == KC_Y) izlaz = 1;
    if (under) {
        blit(under, screen, 0, 0, p.x1, p.y1, under->w, under->h);
        destroy_bitmap(under);
    }
    ispis_quit();
    ispis_wavea();
    if (!izlaz) {
        if (ws_now() & WS_TRANSMITTING) stopsend();
        if (ws_now() & (WS_PLAYING | WS_PICKPLAY))
            work_status = ws_apply(stop((ws_now() | WS_ENDED) & ~(WS_PLAYING | WS_PICKPLAY)));
    }
    mouse_Show();
}

void check_signals() {
    int sig = signal_caught();
    if (!sig) return;
    char message[64];
    const char* name = sigabbrev_np(sig);
    if (name)
        std::snprintf(message, sizeof message, "KESTRA stopped by signal %s.", name);
    else
        std::snprintf(message, sizeof message, "KESTRA stopped by signal RTMIN+%d.", sig - SIGRTMIN);
    error_hapend(message);
}
