#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/input.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/status.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "screen/transfer.h"
#include "screen/wave.h"
#include "tests/screen_support.h"

namespace {

// ---- The index arithmetic, against the obvious reference on small buffers ----

struct pointer_case {
    int x;
    uint32_t L, sample;
};

TEST(PointerSample, MapsTheSampleAreaOntoTheBuffer) {
    const pointer_case cases[] = {
        {0, 1709056, 0},        {151, 1709056, 0},        {152, 1709056, 3495},
        {394, 1709056, 849285}, {638, 1709056, 1702065},  {639, 1709056, 1702065},
        {700, 1709056, 1702065},
        {638, 6836224, 6808263},  // the longest buffer: 487 * L stays within 32 bits
        {152, 489, 1},          {638, 489, 487},
    };
    for (const pointer_case& c : cases) EXPECT_EQ(pointer_sample(c.x, c.L), c.sample) << "x " << c.x << " L " << c.L;
}

// Distinct samples, none of them silence.
std::vector<unsigned char> ramp(uint32_t n) {
    std::vector<unsigned char> b(n);
    for (uint32_t i = 0; i < n; i++) b[i] = (unsigned char)(i % 127);
    return b;
}

bool in_block(uint32_t i, uint32_t start, uint32_t S, uint32_t L) { return (i + L - start) % L < S; }

struct sizes {
    uint32_t L, S;
};
// A buffer more than twice the block, as in the program, and one where the two places
// of a wrapping block's pieces overlap most.
const sizes SIZES[] = {{50, 16}, {21, 16}};

// Every block start, the last S/2 of them (pieces overlapping in place) included.
TEST(BlockArithmetic, CopyCropAndCutAgreeWithTheReferenceForEveryStart) {
    for (const sizes& z : SIZES) {
        for (uint32_t start = 0; start < z.L; start++) {
            uint32_t end = (start + z.S) % z.L;
            const std::vector<unsigned char> before = ramp(z.L);
            SCOPED_TRACE(testing::Message() << "L " << z.L << " start " << start);

            std::vector<unsigned char> to(z.S, 0xEE);
            block_copy(to.data(), before.data(), z.L, start, end);
            for (uint32_t i = 0; i < z.S; i++) ASSERT_EQ(to[i], before[(start + i) % z.L]) << i;

            std::vector<unsigned char> b = before;
            block_crop(b.data(), z.L, start, end);
            for (uint32_t i = 0; i < z.L; i++)
                ASSERT_EQ(b[i], i < z.S ? before[(start + i) % z.L] : SILENCE) << i;

            b = before;
            block_silence(b.data(), z.L, start, end);
            for (uint32_t i = 0; i < z.L; i++)
                ASSERT_EQ(b[i], in_block(i, start, z.S, z.L) ? SILENCE : before[i]) << i;
        }
    }
}

TEST(BlockArithmetic, CutBeforeAndAfterThePick) {
    const uint32_t D = 32;
    for (uint32_t p : {1u, 10u, 31u}) {
        SCOPED_TRACE(testing::Message() << "p " << p);
        const std::vector<unsigned char> before = ramp(D);
        std::vector<unsigned char> b = before;
        samples_cut_before(b.data(), D, p);
        for (uint32_t i = 0; i < D; i++) ASSERT_EQ(b[i], i < D - p ? before[i + p] : SILENCE) << i;

        b = before;
        samples_cut_after(b.data(), D, p);
        for (uint32_t i = 0; i < D; i++) ASSERT_EQ(b[i], i < p ? before[i] : SILENCE) << i;
    }
}

// ---- The tools on the screen, through the main loop ----

class Tools : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = (unsigned char)(i * 7 % 251);
        ispis_tools(tools_maska);
        ispis_copy(0, tools_maska);
    }

public:
    static uint32_t S() { return buf[0].duzina; }
    static void mark_block(uint32_t start) {
        block_start = start;
        block_end = (start + S()) % main_lenght;
    }
    // Shows short buffer k (F1..F8 take effect one pass later).
    static void show(int key) {
        press(key);
        loop_pass();
    }
    // The label of a tool as drawn raised, in the colour of its enabled (1) or disabled (6) look.
    static bool tool_label(int tool, const char* text, int colour) {
        int x = tool == 1 ? 25 : rx_active == MAIN_BUF ? 101 : 97;
        return text_at(x, 212, text, colour);
    }
};

TEST_F(Tools, CopyRowIsEnabledOnlyWithABlockOnTheMainBuffer) {
    EXPECT_TRUE(text_at(8, 200, "1", COL_DARKGREY));
    EXPECT_TRUE(text_at(92, 200, "8", COL_DARKGREY));
    EXPECT_TRUE(text_at(103, 200, "<COPY", COL_LIGHTGREY));
    click(30, 203);  // no block: the zone does not fire
    for (int k = 0; k < 8; k++) EXPECT_EQ(buf[k].zauzet, 0u);

    mark_block(1000);
    ispis_copy(0, tools_maska);
    EXPECT_TRUE(text_at(8, 200, "1", COL_WHITE));
    EXPECT_TRUE(text_at(103, 200, "<COPY", COL_WHITE));
    show(KC_F2);
    EXPECT_TRUE(text_at(8, 200, "1", COL_DARKGREY));  // a short buffer shown
}

// The click's x picks the target: (x - 6) / 12, truncated towards zero.
TEST_F(Tools, ACopyGoesToTheBufferUnderThePointerAndLeavesTheBlock) {
    mark_block(main_lenght - 100);  // wraps
    struct {
        int x, target;
    } cases[] = {{5, 0}, {17, 0}, {18, 1}, {60, 4}, {100, 7}};
    for (auto& c : cases) {
        std::memset(buf[c.target].handler, 0, S());
        click(c.x, 203);
        ASSERT_EQ(buf[c.target].zauzet, 1u) << c.x;
        const unsigned char* t = buf[c.target].handler;
        for (uint32_t i = 0; i < 100; i++) ASSERT_EQ(t[i], main_buffer[main_lenght - 100 + i]) << i;
        for (uint32_t i = 100; i < S(); i++) ASSERT_EQ(t[i], main_buffer[i - 100]) << i;
        EXPECT_EQ(block_start, main_lenght - 100);
        EXPECT_EQ(selected_copy, 0);
    }
    // Released again, with its digit in place.
    EXPECT_EQ(px(5 + 12 * 7 + 1, 199), COL_LIGHTGREY);
    EXPECT_TRUE(text_at(8 + 12 * 7, 200, "8", COL_WHITE));
}

TEST_F(Tools, ACopyShowsItsTargetPressedUntilTheRowIsRedrawn) {
    mark_block(5000);
    ispis_copy(30, tools_maska);  // Buf#3
    EXPECT_EQ(px(30, 199), COL_WHITE);
    EXPECT_TRUE(text_at(33, 201, "3", COL_BG));
    EXPECT_GT(count(340, 24, 378, 31, COL_WAVE), 0);  // Buf#3's icon shows it occupied
    ispis_copy(120, tools_maska);  // beyond the digits: "None", nothing copied
    EXPECT_TRUE(text_at(108, 201, "None", COL_BG));
    EXPECT_EQ(buf[7].zauzet, 0u);
    ispis_copy(0, tools_maska);
    EXPECT_TRUE(text_at(103, 200, "<COPY", COL_WHITE));
    EXPECT_EQ(count(101, 198, 144, 208, COL_WHITE), count(103, 200, 142, 207, COL_WHITE));
}

// Drags whose button is up before their loop looks at it (the real drags are driven by
// the end-to-end tests).
TEST_F(Tools, ABlockClickReleasedAtOnceMarksTheFirstShortBufferLength) {
    point(400, 100);
    MSTATE_LEFT = 1;
    select_copy();
    EXPECT_EQ(block_start, 0u);
    EXPECT_EQ(block_end, S());
    EXPECT_EQ(MSTATE_LEFT, 0);
    EXPECT_EQ(count(151, 41, 151, 114, COL_BLUE), 74);  // the markers, drawn by the full redraw
    EXPECT_EQ(count(marker_column(S()), 41, marker_column(S()), 114, COL_BLUE), 74);
    EXPECT_TRUE(text_at(8, 200, "1", COL_WHITE));  // the copy row enabled
    EXPECT_TRUE(tool_label(1, "CROP", COL_WHITE));
}

TEST_F(Tools, APickReleasedAtTheFarLeftIsNoPick) {
    std::memset(buf[1].handler, 200, S());
    show(KC_F2);
    point(151, 100);
    MSTATE_RIGHT = 1;
    select_range();
    EXPECT_EQ(buf[1].block1, 0u);
    EXPECT_EQ(range_start, 0u);
    EXPECT_EQ(MSTATE_RIGHT, 0);
    EXPECT_TRUE(text_at(107, 62, "PICK", COL_DARKGREY));
    EXPECT_TRUE(tool_label(1, "CUT<", COL_DARKGREY));
    EXPECT_TRUE(tool_label(2, "CUT>", COL_DARKGREY));
    press(KC_ALT_COMMA);
    press(KC_ALT_STOP);
    click(40, 215);
    click(110, 215);
    for (uint32_t i = 0; i < S(); i++) ASSERT_EQ(buf[1].handler[i], 200) << i;

    point(300, 100);
    select_range();
    EXPECT_EQ(buf[1].block1, pointer_sample(300, S()));
    EXPECT_TRUE(text_at(107, 62, "PICK", COL_WHITE));
    EXPECT_TRUE(tool_label(1, "CUT<", COL_WHITE));
}

TEST_F(Tools, CutBeforeAndAfterOnAShortBufferWithAPick) {
    unsigned char* b = buf[2].handler;
    for (uint32_t i = 0; i < S(); i++) b[i] = (unsigned char)(i % 127);
    buf[2].block1 = buf[2].block2 = 1000;
    show(KC_F3);
    press(KC_ALT_COMMA);
    EXPECT_EQ(b[0], 1000 % 127);
    EXPECT_EQ(b[S() - 1001], (S() - 1) % 127);
    for (uint32_t i = S() - 1000; i < S(); i++) ASSERT_EQ(b[i], SILENCE) << i;
    EXPECT_EQ(buf[2].block1, 1000u);  // the pick stays
    EXPECT_TRUE(tool_label(1, "CUT<", COL_WHITE));  // raised again

    for (uint32_t i = 0; i < S(); i++) b[i] = (unsigned char)(i % 127);
    click(110, 215);  // CUT>
    for (uint32_t i = 0; i < 1000; i++) ASSERT_EQ(b[i], i % 127) << i;
    for (uint32_t i = 1000; i < S(); i++) ASSERT_EQ(b[i], SILENCE) << i;
    EXPECT_TRUE(tool_label(2, "CUT>", COL_WHITE));
}

TEST_F(Tools, CropKeepsTheBlockAtTheStartAndLeavesTheMarkers) {
    const std::vector<unsigned char> before(main_buffer, main_buffer + main_lenght);
    mark_block(main_lenght - S() / 4);  // wraps, its pieces overlapping in place
    click(40, 215);
    for (uint32_t i = 0; i < main_lenght; i++)
        ASSERT_EQ(main_buffer[i], i < S() ? before[(block_start + i) % main_lenght] : SILENCE) << i;
    EXPECT_EQ(block_start, main_lenght - S() / 4);
    EXPECT_EQ(tools_maska, 7);
    EXPECT_TRUE(tool_label(1, "CROP", COL_WHITE));
    EXPECT_EQ(work_status & WS_RECORDING, 0);  // none ran, none is started
}

TEST_F(Tools, CutSilencesTheTwoPiecesOfAWrappingBlockOnly) {
    const std::vector<unsigned char> before(main_buffer, main_buffer + main_lenght);
    mark_block(main_lenght - 100);
    click(110, 215);
    for (uint32_t i = 0; i < main_lenght; i++)
        ASSERT_EQ(main_buffer[i], in_block(i, block_start, S(), main_lenght) ? SILENCE : before[i]) << i;
    EXPECT_EQ(tools_maska, 7);
    EXPECT_TRUE(tool_label(2, "CUT", COL_WHITE));
}

TEST_F(Tools, TheMainBuffersIconClearsItAndItsBlockAtOnce) {
    buf[MAIN_BUF].zauzet = 1;
    mark_block(2000);
    mouse_Hide();
    ispis_wavea();
    ASSERT_GT(count(150, 38, 639, 39, COL_BLUE), 0);
    click(233, 27);
    for (uint32_t i = 0; i < main_lenght; i++) ASSERT_EQ(main_buffer[i], SILENCE) << i;
    EXPECT_EQ(buf[MAIN_BUF].zauzet, 0u);
    EXPECT_EQ(block_start, 0u);
    EXPECT_EQ(block_end, 0u);
    EXPECT_TRUE(text_at(446, 202, "-------", COL_WHITE));
    EXPECT_EQ(count(150, 38, 639, 39, COL_BLUE), 0);
    EXPECT_TRUE(tool_label(1, "CROP", COL_DARKGREY));
    EXPECT_TRUE(text_at(103, 200, "<COPY", COL_LIGHTGREY));
}

TEST_F(Tools, DragsThroughTheLoopEndWhereTheButtonIsReleased) {
    drag(1, 300, 100, 175, 100);
    EXPECT_EQ(block_start, pointer_sample(175, main_lenght));
    EXPECT_EQ(block_end, block_start + S());
    EXPECT_EQ(count(marker_column(block_start), 41, marker_column(block_start), 114, COL_BLUE), 74);
    EXPECT_EQ(count(300, 41, 300, 114, COL_BLUE), 0);
    EXPECT_EQ(MSTATE_LEFT, 0);

    drag(2, 400, 100, 450, 100);
    EXPECT_EQ(range_start, pointer_sample(450, main_lenght));
    EXPECT_EQ(buf[MAIN_BUF].block1, range_start);
    EXPECT_EQ(count(marker_column(range_start), 116, marker_column(range_start), 189, COL_GREEN), 74);
    EXPECT_EQ(MSTATE_RIGHT, 0);
}

// A short buffer's icon opens its menu; Clear there empties an occupied buffer only.
TEST_F(Tools, AShortBuffersIconClearsItThroughTheMenu) {
    std::memset(buf[1].handler, 200, S());
    buf[1].block1 = buf[1].block2 = 500;
    drag(1, 333, 27, 300, 57);  // Clear, on an empty buffer: refused
    EXPECT_EQ(buf[1].handler[0], 200);
    EXPECT_EQ(buf[1].block1, 0u);  // its pick goes whatever the choice

    buf[1].zauzet = 1;
    show(KC_F2);
    ASSERT_GT(count(151, 41, 638, 189, COL_WAVE), 0);
    drag(1, 333, 27, 300, 57);
    for (uint32_t i = 0; i < S(); i++) ASSERT_EQ(buf[1].handler[i], SILENCE) << i;
    EXPECT_EQ(buf[1].zauzet, 0u);
    EXPECT_EQ(count(151, 41, 638, 189, COL_WAVE), 0);  // the shown buffer drawn anew
    EXPECT_EQ(count(290, 24, 328, 31, COL_WAVE), 0);   // its icon empty
}

// A switch of the period changes the main buffer's working length: a block or pick
// placed for the old length goes when it does not fit the new one.
TEST_F(Tools, APeriodSwitchRemovesWhatNoLongerFits) {
    const uint32_t LONG = buffer_length(155), SHORT = buffer_length(65);
    struct {
        const char* what;
        int period;        // before the switch: 2 -> 0 shortens, 1 -> 2 lengthens
        uint32_t start;    // of the block, and the main buffer's pick
        bool kept;
    } cases[] = {
        {"inside the shorter buffer", 2, 1000, true},
        {"running past its end", 2, SHORT - 10, false},
        {"starting past its end", 2, SHORT + 10, false},
        {"wrapping at the old end", 1, SHORT - 10, false},
        {"inside the longer buffer", 1, 1000, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PERIOD = c.period;
        change_mainlenght();
        ASSERT_EQ(main_lenght, c.period == 2 ? LONG : SHORT);
        mark_block(c.start);
        range_start = range_end = buf[MAIN_BUF].block1 = c.start;
        press(KC_PAD_MINUS);
        ASSERT_EQ(main_lenght, c.period == 2 ? SHORT : LONG);
        EXPECT_EQ(block_start != block_end, c.kept);
        EXPECT_EQ(range_start != 0, c.kept || c.start < main_lenght);
        EXPECT_TRUE(text_at(446, 202, c.kept ? "0001000" : "-------", COL_WHITE));
        press(KC_ENTER);
        EXPECT_EQ(buf[0].zauzet, c.kept ? 1u : 0u);
        buf[0].zauzet = 0;
        PERIOD = 2;
    }
}

}  // namespace
