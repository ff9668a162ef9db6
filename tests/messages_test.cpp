#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/config.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "tests/screen_support.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

// ---- Expansion: no screen needed ----

struct gentext_case {
    const char* what;
    const char* tmpl;
    const char *mycall, *toradio, *rst;  // trimmed fields as generate_texts passes them
    std::string text;                    // the line up to and including its marker
};

const std::string CALL8 = "ABCDEFGH";

const gentext_case GENTEXT[] = {
    {"repeated macro", "CQ %M %M", "VARGO", "N0CALL", "27", "CQ VARGO VARGO<"},
    {"all three fields", "%T %M %R %R", "VARGO", "N0CALL", "27", "N0CALL VARGO 27 27<"},
    {"lower-case macros", "%t de %m %r", "VARGO", "N0CALL", "27", "N0CALL de VARGO 27<"},
    {"unknown macro dropped with its letter", "A%XB%%C", "VARGO", "N0CALL", "27", "ABC<"},
    {"percent at the end", "AB %", "VARGO", "N0CALL", "27", "AB <"},
    {"percent alone", "%", "VARGO", "N0CALL", "27", "<"},
    {"empty template", "", "VARGO", "N0CALL", "27", "<"},
    {"blank field is one blank", "[%M]", " ", "N0CALL", "27", "[ ]<"},
    {"full fields", "%M %T", "ABCDEFGH", "12345678", "27", "ABCDEFGH 12345678<"},
    // Four 8-character calls fill 0..31; plain characters go on while j <= 37.
    {"line index limit 37", "%M%M%M%MABCDEFGHI", "ABCDEFGH", "", "", CALL8 + CALL8 + CALL8 + CALL8 + "ABCDEF<"},
    // A field inserted at j = 37 runs to 44: the marker lands at 45.
    {"field inserted at 37", "%M%M%M%MABCDE%M", "ABCDEFGH", "", "", CALL8 + CALL8 + CALL8 + CALL8 + "ABCDE" + CALL8 + "<"},
    {"five full calls: marker at 40", "%M%M%M%M%M", "ABCDEFGH", "", "", CALL8 + CALL8 + CALL8 + CALL8 + CALL8 + "<"},
    // Only indexes 0..34 are read, whatever follows in memory.
    {"template index limit 34", "0123456789012345678901234567890123456789", "", "", "",
     "01234567890123456789012345678901234<"},
};

TEST(Gentext, ExpandsTemplatesIntoTheLineWithItsMarkerAndBlanks) {
    for (const gentext_case& c : GENTEXT) {
        SCOPED_TRACE(c.what);
        char line[80];
        std::memset(line, '#', sizeof line);
        gentext(line, c.tmpl, c.mycall, c.toradio, c.rst);
        // Blanks follow the marker up to position 44; nothing beyond is touched.
        std::string want = c.text;
        while (want.size() < 45) want += ' ';
        want += std::string(80 - want.size(), '#');
        EXPECT_EQ(std::string(line, 80), want);
    }
}

// ---- Generation, editing and panels, on the headless screen ----

class Messages : public ScreenTest {
protected:
    std::string line(int i) { return std::string(txtext + 80 * i, 80); }
    static std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
    // True when the text shows in the large font at (x, y) in colour c, as text_at does
    // for the library font.
    static bool large_text_at(int x, int y, const std::string& text, int c) {
        FONT* large = (FONT*)datafile[0].dat;
        int w = text_length(large, text.c_str()), h = text_height(large);
        BITMAP* want = create_bitmap(w, h);
        clear_to_color(want, c == 0 ? 1 : 0);
        textout_ex(want, large, text.c_str(), 0, 0, c, -1);
        bool same = true;
        for (int j = 0; j < h && same; j++)
            for (int i = 0; i < w && same; i++)
                same = (getpixel(want, i, j) == c) == (getpixel(screen, x + i, y + j) == c);
        destroy_bitmap(want);
        return same;
    }
};

TEST_F(Messages, StartValuesBeforeTheConfigurationAndTheTemplateAfterIt) {
    // The configuration (read by the fixture) replaced the call and the templates.
    EXPECT_STREQ(MYCALL, "N0CALL  ");
    EXPECT_STREQ(TX6, "CQ %M CQ %M CQ %M ");
}

TEST_F(Messages, GenerateTextsRebuildsAllSixLinesAndDropsHandEdits) {
    std::strcpy(MYCALL, "VARGO   ");
    std::strcpy(rst, "579     ");
    std::memset(txtext, 'x', 640);  // hand edits and junk in the unused lines
    generate_texts();
    EXPECT_EQ(line(0), padded("N0CALL VARGO N0CALL VARGO N0CALL VARGO<"));  // the blank at 38 is past the limit
    EXPECT_EQ(line(1), padded("N0CALL VARGO 579 579 N0CALL VARGO <"));
    EXPECT_EQ(line(2), padded("R579 R579 VARGO R579 R579 <"));
    EXPECT_EQ(line(5), padded("CQ VARGO CQ VARGO CQ VARGO <"));
    EXPECT_EQ(line(6), std::string(80, ' '));
    EXPECT_EQ(line(7), std::string(80, ' '));
    // Both panels are redrawn: the new text and the button back in its raised look.
    EXPECT_TRUE(text_at(207, 300, "N0CALL VARGO N0CALL VARGO N0CALL VARGO< ", COL_WHITE));
    EXPECT_TRUE(text_at(20, 434, "Generate texts", COL_WHITE));
    EXPECT_EQ(px(5, 431), COL_WHITE);
}

TEST_F(Messages, LowerCaseCallFromTheFileIsInsertedAsItStands) {
    enter_fresh_dir(ini_with({{"MyCall=", "MyCall=ab1cd"}}));
    ucitaj_ini();
    generate_texts();
    EXPECT_EQ(line(5), padded("CQ ab1cd CQ ab1cd CQ ab1cd <"));
}

TEST_F(Messages, CallSignPanel) {
    rectfill(screen, 0, 300, 200, 470, COL_RED);
    std::strcpy(MYCALL, "VARGO   ");
    ispis_txunosa();
    // Cleared to (146, 456), and not beyond.
    EXPECT_EQ(px(146, 456), COL_BG);
    EXPECT_EQ(px(0, 310), COL_BG);
    EXPECT_EQ(px(147, 456), COL_RED);
    EXPECT_EQ(px(146, 309), COL_RED);

    struct label { const char* text; int y, u1, u2; const char* value; };
    const label labels[] = {{"My Call", 310, 5, 11, "VARGO   "},
                            {"To Radio", 350, 5, 11, "N0CALL  "},
                            {"Report", 390, 13, 20, "27      "}};
    for (const label& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_TRUE(text_at(5, l.y, l.text, COL_WHITE));
        EXPECT_EQ(count(l.u1, l.y + 8, l.u2, l.y + 8, COL_WHITE), l.u2 - l.u1 + 1);
        EXPECT_EQ(px(l.u1 - 1, l.y + 8), COL_BG);
        EXPECT_EQ(px(l.u2 + 1, l.y + 8), COL_BG);
        EXPECT_TRUE(large_text_at(13, l.y + 12, l.value, COL_WHITE));
        // The frame: its four corners and a pixel inside it.
        EXPECT_EQ(px(6, l.y + 10), COL_WHITE);
        EXPECT_EQ(px(145, l.y + 10), COL_WHITE);
        EXPECT_EQ(px(6, l.y + 33), COL_WHITE);
        EXPECT_EQ(px(145, l.y + 33), COL_WHITE);
        EXPECT_EQ(px(140, l.y + 20), COL_BG);
    }
    EXPECT_EQ(px(100, 436), COL_LIGHTGREY);  // raised button face
    EXPECT_EQ(px(5, 430), COL_WHITE);
    EXPECT_EQ(px(145, 445), COL_DARKGREY);
    EXPECT_TRUE(text_at(20, 434, "Generate texts", COL_WHITE));
    EXPECT_EQ(count(20, 442, 26, 442, COL_WHITE), 7);
    EXPECT_EQ(px(127, 458), COL_LIGHTGREY);  // period switch face
    EXPECT_EQ(px(140, 460), COL_LIGHTGREY);  // AutoRecord switch face
}

TEST_F(Messages, CallSignPanelShowsThePeriodAndAutoRecord) {
    struct look { long period; int autorecord; const char* label; const char* sign; };
    const look looks[] = {{0, 0, "  Period: OFF", "-"},
                          {1, 5, "Period: 1.0 min", "+"},
                          {2, 1, "Period: 2.5 min", "+"}};
    for (const look& l : looks) {
        SCOPED_TRACE(l.label);
        PERIOD = l.period;
        AUTORECORD = l.autorecord;
        ispis_txunosa();
        EXPECT_TRUE(text_at(8, 454, l.label, COL_WHITE));
        EXPECT_TRUE(text_at(137, 454, l.sign, COL_WHITE));
    }
}

TEST_F(Messages, MessagePanelShowsTheFirstFortyCharactersOfEachLine) {
    rectfill(screen, 140, 270, 639, 479, COL_RED);
    for (int i = 0; i < 6; i++) {
        std::memset(txtext + 80 * i, '#', 80);
        txtext[80 * i] = (char)('A' + i);
    }
    ispis_txtexta();
    EXPECT_EQ(px(150, 280), COL_WHITE);  // the box's frame
    EXPECT_EQ(px(639, 455), COL_WHITE);
    EXPECT_EQ(px(149, 280), COL_RED);
    EXPECT_EQ(px(639, 456), COL_RED);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        int y = 25 * i;
        std::string shown = std::string(1, (char)('A' + i)) + std::string(39, '#');
        EXPECT_TRUE(text_at(160, 300 + y, "TX#" + std::to_string(i + 1) + ":", COL_WHITE));
        EXPECT_TRUE(text_at(207, 300 + y, shown, COL_WHITE));
        EXPECT_EQ(count(531, 300 + y, 538, 307 + y, COL_WHITE), 0);  // no 41st character
        EXPECT_EQ(px(202, 296 + y), COL_WHITE);
        EXPECT_EQ(px(530, 311 + y), COL_WHITE);
        EXPECT_EQ(px(203, 297 + y), COL_BG);
    }
}

TEST_F(Messages, MessagePanelDrawsTheSendColumnPressedWithStopAndTun) {
    TXNEXT = 3;
    TX = 7;
    ispis_txtexta();
    EXPECT_EQ(px(560, 350), COL_RED) << "row 3: the automatic message";
    EXPECT_EQ(px(540, 346), COL_DARKGREY) << "drawn pressed";
    EXPECT_EQ(px(560, 300), COL_LIGHTGREY) << "row 1: plain";
    EXPECT_EQ(px(540, 296), COL_WHITE) << "raised";
    EXPECT_EQ(px(600, 320), COL_LIGHTGREY) << "STOP in its normal look";
    EXPECT_EQ(px(600, 423), COL_YELLOW) << "TUN pressed while the tune is sent";
    TXNEXT = 0;
    TX = 0;
}

// Keys as the keyboard buffer delivers them: only the character matters to the editor.
const int ENTER = 0x1C0D, ESCAPE = 0x011B;

void type(const std::string& text, int last) {
    for (char c : text) key_queue((unsigned char)c);
    key_queue(last);
}

struct edit_case {
    const char* what;
    std::string before;  // the line as it stood
    std::string typed;   // typed from position 0
    int last;            // Enter or Escape
    std::string after;   // the line up to its last non-blank character
};

const std::string X45(45, 'X');

const edit_case EDITS[] = {
    {"typed text gets a blank and the marker", "", "CQ DE VARGO", ENTER, "CQ DE VARGO <"},
    {"all blanks", "CQ VARGO<", "         ", ENTER, "  <"},
    {"ends in the marker already", "", "CQ<", ENTER, "CQ<"},
    {"overwrites, keeping the old marker last", "CQ VARGO<", "DE", ENTER, "DE VARGO<"},
    {"last character at 38: marker at 40", "", std::string(39, 'A'), ENTER, std::string(39, 'A') + " <"},
    // The edit covers 0..38; 39 onwards stay, and the marker follows position 39.
    {"positions from 39 on stay", X45, "", ENTER, std::string(40, 'X') + " <XXX"},
    {"escape keeps the text, the marker is placed", "CQ VARGO", "ZZ", ESCAPE, "CQ VARGO <"},
    {"escape on a marked line changes nothing", "CQ VARGO<", "ZZ", ESCAPE, "CQ VARGO<"},
};

TEST_F(Messages, EditPlacesTheEndMarkerAfterTheLastCharacter) {
    for (const edit_case& c : EDITS) {
        SCOPED_TRACE(c.what);
        std::memset(txtext, ' ', 640);
        std::memcpy(txtext + 80 * 3, c.before.data(), c.before.size());
        type(c.typed, c.last);
        edit_txtext(3);
        EXPECT_EQ(line(3), padded(c.after));
        EXPECT_EQ(line(2), std::string(80, ' '));
        EXPECT_EQ(line(4), std::string(80, ' '));
        EXPECT_TRUE(text_at(207, 375, padded(c.after).substr(0, 40), COL_WHITE));
    }
}

TEST_F(Messages, FieldEditsRebuildTheTexts) {
    struct field_case { const char* what; void (*edit)(); const char* field; int y; const char* tx2; };
    const field_case fields[] = {
        {"My Call", change_mycall, MYCALL, 322, "N0CALL OK1AB 27 27 N0CALL OK1AB <"},
        {"To Radio", change_toradio, toradio, 362, "OK1AB N0CALL 27 27 OK1AB N0CALL <"},
        {"Report", change_report, rst, 402, "N0CALL N0CALL OK1AB OK1AB N0CALL N0CALL<"},
    };
    for (const field_case& f : fields) {
        SCOPED_TRACE(f.what);
        std::strcpy(MYCALL, "N0CALL  ");
        std::strcpy(toradio, "N0CALL  ");
        std::strcpy(rst, "27      ");
        std::memset(txtext, 'x', 640);
        type("ok1ab ", ENTER);  // upper-cased by the editor, overwriting from position 0
        f.edit();
        EXPECT_STREQ(f.field, "OK1AB   ");
        EXPECT_TRUE(large_text_at(13, f.y, "OK1AB   ", COL_WHITE));
        EXPECT_EQ(line(1), padded(f.tx2));
        EXPECT_TRUE(text_at(207, 325, padded(f.tx2).substr(0, 40), COL_WHITE));
    }
}

// Wherever a marker lands past position 39 (a template, a field inserted late, a hand
// edit), the line is keyed through it; the panel marks a line that keys more than its
// 40 shown characters with a "+" between the text frame and SEND.
TEST_F(Messages, ALineIsKeyedThroughAMarkerPastPosition39) {
    std::strcpy(MYCALL, "ABCDEFGH");
    struct marker_case { const char* what; const char* tmpl; std::string typed; int at; bool plus; };
    const marker_case cases[] = {
        {"five full calls", "%M%M%M%M%M", "", 40, false},
        {"a call inserted at 37", "%M%M%M%MABCDE%M", "", 45, true},
        {"a hand edit to position 38", "", std::string(39, 'A'), 40, false},
        // The edit leaves the old marker at 45 behind the new one at 41.
        {"a hand edit of a long line", "%M%M%M%MABCDE%M", std::string(39, 'Z'), 41, true},
    };
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(TX1, c.tmpl);
        generate_texts();
        if (!c.typed.empty()) {
            type(c.typed, ENTER);
            edit_txtext(0);
        }
        EXPECT_EQ(line(0).find('<', 40), (size_t)c.at);
        EXPECT_EQ(count(531, 300, 538, 307, COL_WHITE) > 0, c.plus);
        EXPECT_EQ(count(531, 325, 538, 332, COL_WHITE), 0) << "line 2 runs on";
        send(0);
        EXPECT_EQ(TXlen, c.at);
        stop_tx_stream();
        TX = 0;
    }
}

TEST_F(Messages, EscapeInAFieldKeepsItButStillRebuildsTheTexts) {
    std::memset(txtext, 'x', 640);
    type("ZZ", ESCAPE);
    change_toradio();
    EXPECT_STREQ(toradio, "N0CALL  ");
    EXPECT_EQ(line(5), padded("CQ N0CALL CQ N0CALL CQ N0CALL <"));
}

}  // namespace
