/*
 * Moves the pick from ping to ping and reports the result. Each step searches the buffer afresh,
 * chooses a neighbour of the current pick, stores the new pick, then redraws what depends on it.
 * Comparisons use the led position from pick_for, the same value that is stored, so a repeated
 * step moves on instead of finding its own ping again.
 */
#include "screen/pings.h"

#include <allegro.h>

#include <cstdio>

#include "audio/buffers.h"
#include "audio/dcode.h"
#include "core/config.h"
#include "core/status.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/transfer.h"
#include "screen/wave.h"

std::vector<ping> pings_shown;
int ping_current = -1;

namespace {

const int LEAD_MS = 50;  // the pick goes this far before a ping's start

// Where n or b puts the pick for ping i; never 0, which means no pick.
uint32_t pick_for(const ping& p) {
    // The subtraction is unsigned and must not go below zero. At 8000 samples a second the lead is
    // 400: a start of 1000 gives 600, a start of 400 or less gives 1.
    uint32_t lead = (uint32_t)(LEAD_MS * DSP_SPEED / 1000);
    return p.start > lead ? (uint32_t)(p.start - lead) : 1;
}

// The help line's status message, as the main loop writes its own.
void status_line(const char* text) {
    mouse_Hide();
    region_fill(HELP_LINE, COL_BG);
    textout_ex(screen, font, text, HELP_TEXT_X, HELP_LINE.y1, COL_WHITE, -1);
    mouse_Show();
}

// "  (3 of 11)"
std::string which(int index, int count) {
    return "  (" + std::to_string(index + 1) + " of " + std::to_string(count) + ")";
}

}  // namespace

bool pings_on() { return PINGFINDER || DECODER; }

std::string ping_readout(const ping& p, int index, int count) {
    char text[80];
    std::snprintf(text, sizeof text, "%.2f s  %.0f ms  %+.0f dB  %.0f Hz", (double)p.start / DSP_SPEED,
                  (double)p.width * 1000 / DSP_SPEED, p.peak_db, p.tone_hz);
    return text + which(index, count);
}

void ping_step(int direction) {
    pings_shown = find_pings_fed();
    ping_current = -1;
    if (pings_shown.empty()) {
        ispis_decoded("no ping found in this buffer");
        return;
    }
    // Without a pick the search starts from 0, below every pick_for value: n takes the first ping
    // and b finds none smaller, so it takes the last.
    uint32_t pick = buf[rx_active].block1 != 0 ? range_start : 0;
    int count = (int)pings_shown.size();
    // This start value is the wrap, kept when no ping matches. Both scans run towards the pick, so
    // the last match is the nearest. With picks 600, 5000, 9000 and the pick at 5000, n ends on
    // 9000 and b on 600; n from 9000 wraps to 600.
    int k = direction > 0 ? 0 : count - 1;
    if (direction > 0) {
        for (int i = count - 1; i >= 0; i--)
            if (pick_for(pings_shown[i]) > pick) k = i;
    } else {
        for (int i = 0; i < count; i++)
            if (pick_for(pings_shown[i]) < pick) k = i;
    }
    ping_current = k;
    range_start = pick_for(pings_shown[k]);
    buf[rx_active].block1 = buf[rx_active].block2 = range_start;  // as a right click leaves it
    ispis_range();
    ispis_wave_table(ws_now());
    ispis_tools(tools_maska);
    std::string read = dcode_line(pings_shown[k], which(k, count));
    ispis_decoded(read.empty() ? ping_readout(pings_shown[k], k, count) : read);
}

void pings_count(size_t found) {
    char text[80];
    if (found == 0)
        std::snprintf(text, sizeof text, "No ping found");
    else
        std::snprintf(text, sizeof text, "%zu ping%s found, n for the next", found, found == 1 ? "" : "s");
    status_line(text);
}

// List and index are reset together, so the index never outlives its list.
void pings_reset() {
    pings_shown.clear();
    ping_current = -1;
}
