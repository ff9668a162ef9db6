#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/buffers.h"
#include "core/input.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "dialogs/menu.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "tests/screen_support.h"

namespace {


// A PC code for a typed character (the scan code does not matter to the editor).
int typed(char c) { return 0x1000 | (unsigned char)c; }

class Menu : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (!datafile) datafile = load_datafile(KESTRA_BINARY_DIR "/font.dat");
        ASSERT_NE(datafile, nullptr);
        // Something on the screen where the menu opens, so that restoring it shows.
        for (int x = 150; x < 640; x += 3) vline(screen, x, 20, 90, COL_WAVE);
    }
    void TearDown() override {
        clear_keybuf();
        ScreenTest::TearDown();
    }
};

struct pointer_case {
    const char* what;
    int k, x, y;
    int choice;
};

// Buffer 0's menu spans x 229..289; buffer 3's 379..439.
const pointer_case POINTER_CASES[] = {
    {"Load, top row", 0, 230, 32, M_LOAD},
    {"Load, last row", 0, 260, 41, M_LOAD},
    {"gap under Load", 0, 260, 42, M_NONE},
    {"Save, top row", 0, 260, 43, M_SAVE},
    {"Save, last row", 0, 260, 51, M_SAVE},
    {"gap under Save", 0, 260, 52, M_NONE},
    {"Clear, top row", 0, 260, 53, M_CLEAR},
    {"Clear, last row", 0, 260, 61, M_CLEAR},
    {"gap under Clear", 0, 260, 62, M_NONE},
    {"Volume, top row", 0, 260, 63, M_VOLUME},
    {"Volume, last row", 0, 260, 71, M_VOLUME},
    {"below the menu", 0, 260, 72, M_NONE},
    {"on the icon above it", 0, 284, 27, M_NONE},
    {"left edge", 0, 229, 45, M_SAVE},
    {"left of it", 0, 228, 45, M_NONE},
    {"right edge", 0, 289, 65, M_VOLUME},
    {"right of it", 0, 290, 65, M_NONE},
    {"another buffer's menu", 3, 379, 55, M_CLEAR},
    {"that menu's left neighbour", 3, 378, 55, M_NONE},
};

// Released at once: the choice is the item under the pointer. A dialog that opens
// reads the queued Escape and does nothing; the screen is as it was.
TEST_F(Menu, ReleaseChoosesTheItemUnderThePointer) {
    for (const pointer_case& c : POINTER_CASES) {
        SCOPED_TRACE(c.what);
        buf[c.k].zauzet = 1;
        std::string before = snapshot();
        point(c.x, c.y);
        key_queue(KC_ESC);
        EXPECT_EQ(otvori_menu(c.k, 0), c.choice);
        EXPECT_EQ(keypressed() != 0, c.choice == M_NONE || c.choice == M_CLEAR) << "a dialog opened or not";
        EXPECT_TRUE(snapshot() == before);
        clear_keybuf();
    }
}

TEST_F(Menu, AnEmptyBufferRefusesAllButLoad) {
    buf[2].zauzet = 0;
    const int rows[] = {37, 47, 57, 67};
    for (int item = M_LOAD; item <= M_VOLUME; item++) {
        SCOPED_TRACE(item);
        point(330, rows[item - 1]);
        key_queue(KC_ESC);
        EXPECT_EQ(otvori_menu(2, 0), item == M_LOAD ? M_LOAD : M_NONE);
        EXPECT_EQ(keypressed() != 0, item != M_LOAD) << "only Load opens its dialog";
        clear_keybuf();
    }
    // Alt+S and Alt+L go through the same refusal.
    key_queue(KC_ESC);
    EXPECT_EQ(otvori_menu(2, M_SAVE), M_NONE);
    EXPECT_TRUE(keypressed());
    clear_keybuf();
    key_queue(KC_ESC);
    EXPECT_EQ(otvori_menu(2, M_LOAD), M_LOAD);
    EXPECT_FALSE(keypressed());
}

TEST_F(Menu, RowsShowThePointedItemInverseAndTheRefusedOnesGrey) {
    for (int zauzet : {1, 0}) {
        SCOPED_TRACE(zauzet);
        buf[1].zauzet = zauzet;
        clear_to_color(screen, COL_BG);
        ispis_menu(1, M_SAVE);  // box x 279..339
        EXPECT_TRUE(text_at(284, 34, "Load", COL_WHITE));
        EXPECT_EQ(px(280, 43), COL_WHITE) << "the Save row is filled";
        EXPECT_EQ(px(338, 51), COL_WHITE);
        EXPECT_EQ(px(280, 42), COL_BG) << "the Load row ends above it";
        EXPECT_EQ(px(280, 53), COL_BG);
        EXPECT_TRUE(text_at(284, 44, "Save", zauzet ? COL_BG : COL_MIDGREY));
        EXPECT_TRUE(text_at(284, 54, "Clear", zauzet ? COL_WHITE : COL_MIDGREY));
        EXPECT_TRUE(text_at(284, 64, "Volume", zauzet ? COL_WHITE : COL_MIDGREY));
    }
}

// Pressed on the icon, dragged down to Save, released: the Save dialog opens.
// The tick runs all the while: a screenshot key pending at the press is taken.
TEST_F(Menu, PressDragReleaseOpensTheChosenDialogWithTheTickRunning) {
    buf[0].zauzet = 1;
    std::remove("screen.bmp");
    kkk = KC_CTRL_INSERT;
    std::string before = snapshot();
    point(284, 27);
    mouse_b = 1;
    key_queue(KC_ESC);  // for the dialog, which opens after the release
    std::thread hand([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mouse_y = 47;
        mouse_x = 250;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        mouse_b = 0;
    });
    int choice = otvori_menu(0, 0);
    hand.join();
    EXPECT_EQ(choice, M_SAVE);
    EXPECT_FALSE(keypressed()) << "the Save dialog read the Escape";
    EXPECT_EQ(access("screen.bmp", F_OK), 0);
    EXPECT_EQ(kkk, 0x1B) << "the dialog keeps the character of its last key";
    EXPECT_TRUE(snapshot() == before);
}

struct edit_case {
    const char* what;
    const char* text;
    int len;
    std::vector<int> keys;  // Enter follows
    const char* result;
};

const edit_case EDIT_CASES[] = {
    {"overwrites from the start, upper case", "N0CALL  ", 8, {typed('x'), typed('y')}, "XYCALL  "},
    {"Backspace at the start does nothing", "N0CALL  ", 8, {KC_BACKSPACE, typed('a')}, "A0CALL  "},
    {"Backspace blanks the place before the cursor", "ABCD", 4, {typed('1'), typed('2'), KC_BACKSPACE}, "1 CD"},
    {"typing past the end does nothing", "ABC", 3, {typed('1'), typed('2'), typed('3'), typed('4')}, "123"},
    {"arrows move within the field", "ABCD", 4, {KC_RIGHT, KC_RIGHT, typed('z'), KC_LEFT, typed('q')}, "ABQD"},
    {"left stops at 0, right at the end", "AB", 2, {KC_LEFT, typed('x'), KC_RIGHT, KC_RIGHT, KC_LEFT, typed('y')}, "XY"},
    {"blank to Z are written, others ignored", "ABCDE", 5, {typed(' '), typed('['), typed('~'), typed('?'), typed('Z')}, " ?ZDE"},
    {"a short text is padded with blanks", "AB", 5, {}, "AB   "},
};

TEST_F(Menu, EditorOverwritesInPlace) {
    for (const edit_case& c : EDIT_CASES) {
        SCOPED_TRACE(c.what);
        for (int k : c.keys) key_queue(k);
        key_queue(KC_ENTER);
        std::string text = c.text;
        char* got = input(text.c_str(), c.len, 1, 207, 302);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.result);
        EXPECT_EQ(text, c.text) << "the caller's text is the caller's to change";
        EXPECT_EQ(kkk, KC_ENTER) << "the full code of the last key";
    }
}

TEST_F(Menu, EscapeReturnsNoneAfterTyping) {
    key_queue(typed('Q'));
    key_queue(typed('R'));
    key_queue(KC_ESC);
    const char text[] = "N0CALL  ";
    EXPECT_EQ(input(text, 8, 2, 13, 324), nullptr);
    EXPECT_STREQ(text, "N0CALL  ");
}

// On Enter the field stays as a box with the text, 8 or 10 pixels a character.
TEST_F(Menu, EnterLeavesTheBoxedField) {
    for (int font2 : {1, 2}) {
        SCOPED_TRACE(font2);
        clear_to_color(screen, COL_BG);
        key_queue(KC_ENTER);
        input("AB", 4, font2, 13, 324);
        int w = font2 == 2 ? 10 : 8, h = 8 * font2;
        EXPECT_EQ(px(13, 324), COL_WHITE);
        EXPECT_EQ(px(13 + 4 * w, 324 + h), COL_WHITE);
        EXPECT_EQ(px(14 + 4 * w, 324 + h), COL_BG) << "no wider than the field";
        EXPECT_EQ(px(13 + 4 * w, 325 + h), COL_BG);
        EXPECT_GT(count(14, 325, 12 + 4 * w, 323 + h, COL_WHITE), 10) << "the text inside";
    }
}

// Ctrl+Insert while editing: the tick takes the screenshot with the field on it.
TEST_F(Menu, TheEditorKeepsTheTickRunning) {
    std::remove("screen.bmp");
    key_queue(KC_CTRL_INSERT);
    key_queue(KC_ENTER);
    ASSERT_NE(input("ABC", 3, 1, 207, 302), nullptr);
    EXPECT_EQ(access("screen.bmp", F_OK), 0);
}

}  // namespace
