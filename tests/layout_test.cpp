// The click zones and the help zones against each other, so that the help line cannot
// drift from what a click does: every help zone holds a control one can click, and every
// control lies whole inside the help zone that explains it; and the controls of the
// windows that open over the screen against their windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loop.h"
#include "screen/helper.h"
#include "screen/layout.h"

namespace {

bool operator==(const region& a, const region& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

bool inside(const region& inner, const region& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

bool holds(const region& r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

std::vector<region> all(const region* (*zone)(int)) {
    std::vector<region> out;
    for (int i = 0; zone(i); i++) out.push_back(*zone(i));
    return out;
}

std::string named(const region& r) {
    return "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + "," +
           std::to_string(r.y2) + ")";
}

// The decode-speed control is drawn and explained but answers no click.
bool nothing_to_click(const region& h) { return h == CWSPEED_ARROWS || h == CWSPEED_SWITCH_FRAME; }

// The two zones that answer a button anywhere over a panel, or anywhere at all.
bool catch_all(const region& c) { return c == LEFT_PANEL || c == WHOLE_SCREEN; }

TEST(Layout, EveryHelpZoneHoldsAClickZone) {
    std::vector<region> clicks = all(click_zone), helps = all(help_zone);
    ASSERT_FALSE(clicks.empty());
    ASSERT_FALSE(helps.empty());
    for (const region& h : helps) {
        if (nothing_to_click(h)) continue;
        bool found = false;
        for (const region& c : clicks) found = found || (!catch_all(c) && inside(c, h));
        EXPECT_TRUE(found) << "no click zone inside help zone " << named(h);
    }
}

// The help line shows the first help zone that holds the pointer: pointed at the middle
// of a control, that zone must hold the whole control, or part of it is explained as
// something else (or as nothing).
TEST(Layout, EveryClickZoneLiesInTheHelpZoneFoundAtItsMiddle) {
    std::vector<region> clicks = all(click_zone), helps = all(help_zone);
    for (const region& c : clicks) {
        if (catch_all(c)) continue;
        int x = (c.x1 + c.x2) / 2, y = (c.y1 + c.y2) / 2;
        const region* first = nullptr;
        for (const region& h : helps)
            if (!first && holds(h, x, y)) first = &h;
        ASSERT_NE(first, nullptr) << "no help zone over click zone " << named(c);
        EXPECT_TRUE(inside(c, *first)) << "click zone " << named(c) << " reaches out of help zone "
                                       << named(*first);
    }
}

bool overlap(const region& a, const region& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The windows that open over the screen answer clicks by regions of their own: each lies
// in its window (or its row), each drawn control in the zone that answers it, and no two
// zones that a click is tested against overlap, or one of them could never be chosen.
TEST(Layout, TheWindowsControlsLieInTheirWindowsApart) {
    struct { const char* what; region inner, outer; } inside_cases[] = {
        {"menu item Load", MENU_ITEMS[0], MENU_BOX},
        {"menu item Save", MENU_ITEMS[1], MENU_BOX},
        {"menu item Clear", MENU_ITEMS[2], MENU_BOX},
        {"menu item Volume", MENU_ITEMS[3], MENU_BOX},
        {"last menu row", moved(MENU_ROW, 0, 3 * MENU_ROW_STEP), MENU_BOX},
        {"WAV entry", WAV_ENTRY, WAV_BOX},
        {"WAV progress frame", WAV_PROGRESS, WAV_BOX},
        {"WAV bar, inside its frame", WAV_BAR,
         {WAV_PROGRESS.x1 + 1, WAV_PROGRESS.y1 + 1, WAV_PROGRESS.x2 - 1, WAV_PROGRESS.y2 - 1}},
        {"first mixer read-out", MIXER_READOUT, MIXER_WINDOW},
        {"last mixer row", mixer_row(MIXER_ROW, 2), MIXER_WINDOW},
        {"mixer left arrow", MIXER_LEFT, MIXER_ROW},
        {"mixer track", MIXER_DRAG, MIXER_ROW},
        {"mixer right arrow", MIXER_RIGHT, MIXER_ROW},
        {"mixer L", MIXER_L, MIXER_ROW},
        {"mixer R", MIXER_R, MIXER_ROW},
        {"mixer left arrow drawn", MIXER_LEFT_BUTTON, MIXER_LEFT},
        {"mixer right arrow drawn", MIXER_RIGHT_BUTTON, MIXER_RIGHT},
        {"mixer knob at 0", MIXER_KNOB, MIXER_SCALE},
        {"mixer L drawn", MIXER_L_BUTTON, MIXER_L},
        {"mixer R drawn", MIXER_R_BUTTON, MIXER_R},
        {"mixer SAVE", MIXER_SAVE, MIXER_WINDOW},
        {"mixer EXIT", MIXER_EXIT, MIXER_WINDOW},
    };
    for (const auto& c : inside_cases) EXPECT_TRUE(inside(c.inner, c.outer)) << c.what << " " << named(c.inner);

    std::vector<std::vector<region>> apart = {
        {MENU_ITEMS[0], MENU_ITEMS[1], MENU_ITEMS[2], MENU_ITEMS[3]},
        {MIXER_LEFT, MIXER_DRAG, MIXER_RIGHT, MIXER_L, MIXER_R},
        {MIXER_ROW, mixer_row(MIXER_ROW, 1), mixer_row(MIXER_ROW, 2), MIXER_SAVE, MIXER_EXIT},
    };
    for (const std::vector<region>& zones : apart)
        for (size_t i = 0; i < zones.size(); i++)
            for (size_t j = i + 1; j < zones.size(); j++)
                EXPECT_FALSE(overlap(zones[i], zones[j])) << named(zones[i]) << " overlaps " << named(zones[j]);
}

}  // namespace
