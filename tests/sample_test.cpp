/*
 * Checks playback against results worked out separately in the tests: sample bytes, status words,
 * control steps and positions, and panel pixels. A test sets the program's global settings, calls
 * the code under test, then reads the return value, the globals, the output or the screen. Those
 * globals and the screen are shared by all the tests here, so the fixture gives them a known state
 * before each one. The sample checks call the buffer filler directly and thus need no timing; the
 * drag test leaves the filling to a running stream and looks at how far the read position moved.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/sample.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/bus.h"
#include "screen/grafika.h"
#include "tests/headless_allegro.h"
#include "tests/support.h"

namespace {

const int MARK = COL_RED;  // paint that shows what a drawing left alone

// A buffer whose sample values are their own positions, so an output names its source.
const uint32_t RAMP = 200;

// The settings are loaded first, because the assignments after them, and those in a test body,
// have to win over the loaded values. Leaving mouse_b at 0 matters for the control handlers: with
// the button up they take one step and return instead of repeating.
class Sample : public testing::Test {
protected:
    // The storage main_buffer points into. Resizing it after SetUp would leave that pointer
    // dangling.
    std::vector<unsigned char> ramp;
    void SetUp() override {
        start_headless_allegro();
        load_template_settings();
        PERIOD = 0;
        ramp.resize(RAMP);
        // RAMP is below 256, so the cast loses nothing and a value stands for exactly one
        // position.
        for (uint32_t i = 0; i < RAMP; i++) ramp[i] = (unsigned char)i;
        main_buffer = ramp.data();
        main_lenght = RAMP;
        reset_run_state();
        mouse_b = 0;
        clear_to_color(screen, COL_BG);
    }
    // Closes a stream that play() or range() left open before the next test sets the globals
    // again.
    void TearDown() override { stop_playback(); }
};

// Calls the filler once per buffer, writing the results one after another. Nothing is reset
// between the calls, so read position, repeat counter and tone index run on as they would in a
// real stream.
std::vector<unsigned char> fill(int buffers) {
    std::vector<unsigned char> out(PLAYBUF * buffers);
    for (int b = 0; b < buffers; b++) puni_playback(out.data() + b * PLAYBUF);
    return out;
}

// Which sample the i-th output comes from, counted from `start`.
uint32_t source(int sp, int on, uint32_t start, uint32_t i) {
    // With the switch off the speed value is ignored and the samples follow one another.
    if (on != 1) return (start + i) % RAMP;
    // A speed of 0 or more skips: speed 3 takes every fourth sample, so from start 0 output 5 is
    // sample 20.
    if (sp >= 0) return (start + i * (sp + 1)) % RAMP;
    // A negative speed repeats: at -1 the integer division by 2 gives outputs 4 and 5 both sample
    // 2, and at -179 a sample lasts 180 outputs.
    return (start + i / (-sp + 1)) % RAMP;
}

// onspeed is the switch for the speed setting, and start is the read position before the first
// buffer.
struct speed_case {
    const char* what;
    int speed, onspeed;
    uint32_t start;
};

// gtest finds this by its name and argument type and uses it in failure messages instead of
// dumping the bytes of the struct.
void PrintTo(const speed_case& c, std::ostream* os) { *os << c.what; }

// Takes the set-up from Sample and the parameter from the interface, so the fixture is prepared
// afresh for each case.
class SampleSpeed : public Sample, public testing::WithParamInterface<speed_case> {};

// Two stream buffers in a row, so that the repeat counter and the read position carry
// over from one buffer to the next.
TEST_P(SampleSpeed, PicksTheSourceSamples) {
    // 400 outputs per buffer make the slowest case cross a boundary inside a repeat: at 180
    // outputs per sample, sample 2 covers outputs 360 to 539, so its first 40 come from one buffer
    // and the rest from the next. At speed 3 the 800 outputs run through the ramp 16 times.
    const speed_case& c = GetParam();
    PLAYBUF = 400;
    speed = c.speed;
    onspeed = c.onspeed;
    buf_pos1 = c.start;
    std::vector<unsigned char> out = fill(2);
    for (uint32_t i = 0; i < out.size(); i++)
        ASSERT_EQ(out[i], source(c.speed, c.onspeed, c.start, i)) << "output " << i;
    // The position has to be stored already wrapped, since the next buffer starts reading from it.
    EXPECT_LT(buf_pos1, RAMP);
}

// The last two cases cross the end of the ramp: start 197 at normal speed gives 197, 198, 199, 0,
// while start 196 at speed 2 gives 196, 199, 2, keeping the overshoot instead of restarting at 0.
// gtest accepts letters, digits and underscores in these names, so the descriptions go through
// case_name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleSpeed,
    testing::Values(speed_case{"normal", 0, 1, 0}, speed_case{"4 times faster: every fourth", 3, 1, 0},
                    speed_case{"speed switched off plays every sample", 3, 0, 0},
                    speed_case{"half speed: each twice", -1, 1, 0},
                    speed_case{"slowest: each 180 times", -179, 1, 0},
                    speed_case{"slow with the switch off", -179, 0, 0},
                    speed_case{"a start near the end wraps to 0", 0, 1, RAMP - 3},
                    speed_case{"fast across the end", 2, 1, RAMP - 4}),
    [](const auto& info) { return case_name(info.param.what); });

// The start position has to come from range_start, here 198, and not from 0 as with play().
TEST_F(Sample, PickPlaybackStartsAtThePickPointerAndWraps) {
    PLAYBUF = 256;
    range_start = RAMP - 2;
    work_status = range(work_status | WS_PICKPLAY);
    ASSERT_NE(playback_stream, nullptr);
    // The filler is called by hand on the position that range() left. The expected 198 in the
    // first output also means that starting the stream has not used up samples yet.
    std::vector<unsigned char> out = fill(1);
    EXPECT_EQ(out[0], RAMP - 2);
    EXPECT_EQ(out[1], RAMP - 1);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 1);
}

// A tone multiplies the offset from silence by the table, truncated toward zero; the
// table index advances before it is used and is never reset.
TEST_F(Sample, ToneRingModulates) {
    PLAYBUF = 256;
    DSP_SPEED = 8000;
    std::vector<unsigned char> loud(RAMP);
    // Alternates the two extremes, -128 and +127 from silence, so that the sign and the rounding
    // of the product both show.
    for (uint32_t i = 0; i < RAMP; i++) loud[i] = i % 2 ? 255 : 0;
    main_buffer = loud.data();
    tone = 5;
    ispis_tone(tone, 0);
    // The table must exist before the filler runs, and ispis_tone builds it. The length agrees
    // with the whole part of 8000 / (60 * 5) = 26.67, plus one.
    ASSERT_EQ(mnoz_ima, 27);
    // A start away from 0 shows that the filler goes on from the stored index.
    mnoz_brojac = 10;
    std::vector<unsigned char> out = fill(1);
    for (int i = 0; i < PLAYBUF; i++) {
        double m = mnozitelj[(10 + i + 1) % 27];
        // The table values stay below 1 in size, so the sum lies between 0 and 256 and the cast to
        // a byte cannot wrap.
        ASSERT_EQ(out[i], (unsigned char)(int)(128 + (loud[i % RAMP] - 128) * m)) << i;
    }
    // 10 + 256 = 266, and 266 % 27 = 23: the index advances once per output.
    EXPECT_EQ(mnoz_brojac, (10 + PLAYBUF) % 27);
    // Entry 0 is 0: the output is silence there.
    EXPECT_EQ(out[16], 128);  // index (10 + 17) % 27 = 0

    // A shorter table for tone 6: the index goes on modulo the new length.
    mnoz_brojac = 25;
    // The stored index 25 lies beyond the new table of 23 entries. It is advanced and reduced
    // before use, 26 % 23 = 3, so no entry outside the table is read.
    tone = 6;
    ispis_tone(tone, 0);
    ASSERT_EQ(mnoz_ima, 23);
    PLAYBUF = 1;
    // Position 1 holds 255, which is where the factor 127 in the expected value comes from.
    buf_pos1 = 1;
    out = fill(1);
    EXPECT_EQ(mnoz_brojac, 3);
    EXPECT_EQ(out[0], (unsigned char)(int)(128 + 127 * mnozitelj[3]));
}

// Covers the two ways to have no tone: tone 0 with the switch on, and tone 12 with the switch off.
// In the second case the table has been built, so it is the switch alone that keeps it from being
// used.
TEST_F(Sample, NoToneOrToneSwitchedOffLeavesSamplesAlone) {
    PLAYBUF = 256;
    for (int t : {0, 12}) {
        tone = t;
        ontone = t == 0 ? 1 : 0;
        if (t) ispis_tone(t, 0);
        mnoz_brojac = 4;
        buf_pos1 = 0;
        std::vector<unsigned char> out = fill(1);
        for (int i = 0; i < PLAYBUF; i++) ASSERT_EQ(out[i], i % RAMP) << "tone " << t << " output " << i;
        // The index must stand still as well; advancing it would change the phase when the tone is
        // switched on.
        EXPECT_EQ(mnoz_brojac, 4);
    }
}

// The expected entries agree with the whole part of rate / (60 * tone), plus one: 8000 Hz with
// tone 62 gives 2.15, so 3, and 11025 Hz with tone 10 gives 18.375, so 19.
struct table_case {
    long rate;
    int tone, entries;
};

void PrintTo(const table_case& c, std::ostream* os) { *os << c.rate << " Hz, tone " << c.tone; }

class SampleSine : public Sample, public testing::WithParamInterface<table_case> {};

TEST_P(SampleSine, TableLength) {
    const table_case& c = GetParam();
    DSP_SPEED = c.rate;
    ispis_tone(c.tone, 0);
    EXPECT_EQ(mnoz_ima, c.entries);
    // Exact on purpose: the output at index 0 is expected to be pure silence.
    EXPECT_EQ(mnozitelj[0], 0.0);
    for (int n = 1; n < mnoz_ima; n++) {
        // The tolerance is tight enough to fix the shortened constant too. A table made with a
        // more precise 2 pi would differ by up to about 1e-7 near its end and fail.
        EXPECT_NEAR(mnozitelj[n], std::sin(n * 6.2831852 / c.entries), 1e-12) << n;
        // This bound keeps the modulated byte in range. Even the peak stays under it: entry 184 of
        // 736 is a quarter turn, which the shortened constant puts about 4e-16 below 1.
        ASSERT_LT(std::fabs(mnozitelj[n]), 1.0) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SampleSine,
    // 44100 / 180 is 245 exactly, but in extended precision with the reciprocal first
    // the product falls just below it.
    testing::Values(table_case{44100, 3, 245}, table_case{44100, 1, 736}, table_case{8000, 1, 134},
                    table_case{8000, 62, 3}, table_case{4000, 1, 67}, table_case{11025, 10, 19}),
    [](const auto& info) { return std::to_string(info.param.rate) + "Hz_tone" + std::to_string(info.param.tone); });

// As the cases use them, bit 0x02 is STOP, 0x04 PLAY, 0x20 PICK, 0x100 transmitting and 0x01
// recording. So 0xE6 becomes 0xC4 after play() and 0xE0 after range(), while the bits outside the
// three modes pass through.
TEST_F(Sample, PlayAndRangeStatusAndStart) {
    struct {
        const char* what;
        bool pick;
        int status, result;
    } cases[] = {
        {"PLAY clears STOP and PICK", false, 0xC0 | 0x04 | 0x20 | 0x02, 0xC4},
        {"PLAY keeps transmitting", false, 0x1C4, 0x1C4},
        {"PLAY during a recording hands the recording bit back", false, 0xC5, 0xC5},
        {"PICK clears STOP and PLAY", true, 0xC0 | 0x20 | 0x04 | 0x02, 0xE0},
        {"PICK keeps transmitting", true, 0x1E0, 0x1E0},
    };
    PLAYBUF = 256;
    range_start = 77;
    mixer_save();  // as start-up does: only then are the mixer's settings written
    // A fixed time makes the period reference predictable: 12:34:56 has to give "456", the last
    // digit of the minutes and both digits of the seconds. The -1 lets mktime decide about
    // daylight saving, so the local time stays 12:34:56.
    std::tm noon{};
    noon.tm_year = 98;
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    noon.tm_min = 34;
    noon.tm_sec = 56;
    noon.tm_isdst = -1;
    fixed_clock = std::mktime(&noon);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Values that a start must replace, set again for each case so that a result left by the
        // previous one cannot pass.
        buf_pos1 = 150;
        brojac = 9;
        std::strcpy(STARTPERIOD, "xxx");
        // Paints the strip with its border. Clearing has to reach x 151 to 638 and y 191 to 199
        // and leave row 190 and column 150 in the mark colour.
        rectfill(screen, 150, 190, 639, 200, MARK);
        // The trace is opened just before the call and taken just after, so it holds the port
        // accesses of this one start.
        bus_trace_start();
        int got = c.pick ? range(c.status) : play(c.status);
        std::vector<port_event> ports = bus_trace_take();
        bus_trace_stop();
        EXPECT_EQ(got, c.result);
        EXPECT_NE(playback_stream, nullptr);
        EXPECT_EQ(buf_pos1, c.pick ? 77u : 0u);
        EXPECT_EQ(brojac, 0);
        // The strip is cleared, its frame row and column kept.
        EXPECT_EQ(getpixel(screen, 151, 191), COL_BG);
        EXPECT_EQ(getpixel(screen, 638, 199), COL_BG);
        EXPECT_EQ(getpixel(screen, 150, 195), MARK);
        EXPECT_EQ(getpixel(screen, 300, 190), MARK);
        EXPECT_STREQ(STARTPERIOD, "456");  // the period reference: the clock's digits now
        // The mixer's playback setting: line input (register 0x2E) silent.
        bool line_off = false;
        // A mixer setting is two accesses, the register number to 0x224 and then its value to
        // 0x225, so neighbouring events are looked at in pairs. A later pair overrides an earlier
        // one, which makes the final setting count; if the register is not written at all, the
        // flag stays false and the test fails.
        for (size_t i = 0; i + 1 < ports.size(); i++)
            if (ports[i].port == 0x224 && ports[i].value == 0x2E && ports[i + 1].port == 0x225)
                line_off = ports[i + 1].value == 0;
        EXPECT_TRUE(line_off);
    }
    // Keeps the chosen time from reaching later tests.
    fixed_clock = 0;
}

// The handlers share one shape: they take the old value and return the new one, so one test body
// can serve speed, tone and decode speed.
struct step_case {
    const char* what;
    int (*handler)(int);
    int from, to;
};

void PrintTo(const step_case& c, std::ostream* os) { *os << c.what; }

class SampleSteps : public Sample, public testing::WithParamInterface<step_case> {};

// One click (the button already up) is one step.
TEST_P(SampleSteps, OneClick) {
    const step_case& c = GetParam();
    EXPECT_EQ(c.handler(c.from), c.to);
}

// The cases stand at the limits and at the points where the step size changes. Speed runs from
// -179 to 3, by one down to -29 and by five below it; the decode speed runs from -46 to 33, by one
// up to 1 and by two above it. A change of step size must work in both directions, or an arrow
// could leave the values the knob can show.
INSTANTIATE_TEST_SUITE_P(
    Handlers, SampleSteps,
    testing::Values(step_case{"slower from normal", speed_left, 0, -1},
                    step_case{"slower by one down to minus 29", speed_left, -28, -29},
                    step_case{"slower by five below minus 29", speed_left, -29, -34},
                    step_case{"slower to the slowest", speed_left, -174, -179},
                    step_case{"slowest stays", speed_left, -179, -179},
                    step_case{"faster by five from the slowest", speed_right, -179, -174},
                    step_case{"faster by five to minus 29", speed_right, -34, -29},
                    step_case{"faster by one from minus 30", speed_right, -30, -29},
                    step_case{"faster by one to 3", speed_right, 2, 3},
                    step_case{"fastest stays", speed_right, 3, 3},
                    step_case{"tone down", tone_left, 5, 4},
                    step_case{"tone 0 stays", tone_left, 0, 0},
                    step_case{"tone up", tone_right, 5, 6},
                    step_case{"tone 62 stays", tone_right, 62, 62},
                    step_case{"decode speed up by one to 1", cwspeed_right, 0, 1},
                    step_case{"decode speed up by two above 1", cwspeed_right, 1, 3},
                    step_case{"decode speed 33 stays", cwspeed_right, 33, 33},
                    step_case{"decode speed down by two to 1", cwspeed_left, 3, 1},
                    step_case{"decode speed down by one from 1", cwspeed_left, 1, 0},
                    step_case{"decode speed -46 stays", cwspeed_left, -46, -46}),
    [](const auto& info) { return case_name(info.param.what); });

// The expected speeds follow from the pointer held within 33 to 96. From 64 up the speed is x -
// 93; below that it is -29 - 5 * (63 - x), so x 62 gives -34 and x 33 gives -179. Both 63 and 64
// give -29, where the two scales meet.
TEST_F(Sample, KnobFollowsThePointer) {
    struct {
        int x, speed;
    } speeds[] = {{93, 0}, {96, 3}, {200, 3}, {64, -29}, {63, -29}, {62, -34}, {34, -174}, {33, -179}, {0, -179}};
    for (const auto& c : speeds) {
        mouse_x = c.x;
        // These functions read the pointer themselves, and the value has to arrive both as the
        // result and in the global, which a running playback reads.
        EXPECT_EQ(speed_somewhere(), c.speed) << "x " << c.x;
        EXPECT_EQ(speed, c.speed) << "x " << c.x;
    }
    struct {
        int x, tone;
    } tones[] = {{34, 0}, {0, 0}, {40, 6}, {96, 62}, {300, 62}};
    // Tone is x - 34, held within 0 and 62: x 40 gives 6.
    for (const auto& c : tones) {
        mouse_x = c.x;
        EXPECT_EQ(tone_somewhere(), c.tone) << "x " << c.x;
        EXPECT_EQ(tone, c.tone) << "x " << c.x;
    }
    // The decode speed: the knob's left part by one, right of 1 by two, up to 33.
    struct {
        int x, c;
    } decode_speeds[] = {{75, -4}, {0, -46}, {80, 1}, {81, 3}, {96, 33}, {300, 33}};
    // Up to x 80 the decode speed is x - 79, after that 1 + 2 * (x - 80), so 75 gives -4 and 96
    // gives 33.
    for (const auto& c : decode_speeds) {
        mouse_x = c.x;
        EXPECT_EQ(cwspeed_somewhere(), c.c) << "x " << c.x;
        EXPECT_EQ(cwspeed, c.c) << "x " << c.x;
    }
    cwspeed = -4;
}

// While the knob is dragged the playback follows it before the button is released;
// a held arrow steps every 120 ms and changes the speed only when it returns. The null sound driver offers
// two stream buffers of 4096 samples: the first is filled before the new speed is
// stored, the second after.
TEST_F(Sample, DraggedKnobChangesARunningPlaybackAtOnce) {
    PLAYBUF = 4096;
    // Large enough that the position does not wrap: the furthest expected value is 20480 of 65536.
    // The content is silence because the test looks at the position, not at the samples.
    std::vector<unsigned char> big(65536, SILENCE);
    main_buffer = big.data();
    main_lenght = 65536;
    for (bool knob : {true, false}) {
        SCOPED_TRACE(knob ? "knob" : "arrow");
        speed = 0;
        work_status = play(0xC4);
        mouse_x = 96;  // speed 3
        mouse_b = 1;
        // The control functions stay in their loop while the button is down, so the release has to
        // come from another thread.
        std::thread release([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            mouse_b = 0;
        });
        int got = knob ? speed_somewhere() : speed_left(speed);
        // Joined in each round, since destroying a thread that is still joinable ends the program.
        release.join();
        if (knob) {
            EXPECT_EQ(got, 3);
            // 4096 samples at normal speed and then 4 * 4096 at speed 3, together 20480.
            EXPECT_EQ(buf_pos1, 4096u + 4 * 4096u);
        } else {
            EXPECT_EQ(got, -3);  // steps at 0, 120 and 240 ms; released at 300
            EXPECT_EQ(speed, 0);
            // Both buffers were filled at normal speed, because the returned -3 has not been
            // stored.
            EXPECT_EQ(buf_pos1, 2 * 4096u);
        }
    }
}

// Both corners belong to the area, and both bitmaps use the same coordinates.
bool same_area(BITMAP* a, BITMAP* b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
}

// A field as it should read: background with the texts on it.
bool field_reads(int x1, int y1, int x2, int y2, std::vector<std::pair<const char*, int>> texts, int y,
                 int background = COL_BG, int ink = COL_WHITE) {
    // The reference is drawn at screen coordinates and the whole rectangle is compared, so remains
    // of an earlier text fail as well as a missing letter. The -1 draws the text without a
    // background, leaving the given colour around it.
    BITMAP* ref = create_bitmap_ex(8, 640, 480);
    clear_to_color(ref, background);
    for (const auto& t : texts) textout_ex(ref, font, t.first, t.second, y, ink, -1);
    bool same = same_area(screen, ref, x1, y1, x2, y2);
    destroy_bitmap(ref);
    return same;
}

// A button from button(): face colour, the corner that shows its look.
void expect_button(int x1, int y1, int x2, int y2, bool pressed, const char* what) {
    // A raised button is light at the left and dark at the right, a pressed one the reverse with a
    // white face. The points lie a few pixels from the corners, away from where the edges meet and
    // from the label.
    SCOPED_TRACE(what);
    EXPECT_EQ(getpixel(screen, x1, y1 + 3), pressed ? COL_DARKGREY : COL_WHITE) << "left edge";
    EXPECT_EQ(getpixel(screen, x2, y2 - 3), pressed ? COL_WHITE : COL_DARKGREY) << "right edge";
    EXPECT_EQ(getpixel(screen, x1 + 2, y2 - 2), pressed ? COL_WHITE : COL_LIGHTGREY) << "face";
}

TEST_F(Sample, SpeedPanel) {
    clear_to_color(screen, MARK);
    onspeed = 0;
    // The second argument tells what is held: 0 nothing, 1 the left arrow, 2 the right arrow, 4
    // the knob, and in the tone panel 8 the switch. Speed 3 reads 4 because the field shows how
    // many times faster.
    ispis_speed(3, 0);
    EXPECT_TRUE(field_reads(98, 77, 143, 89, {{"  4", 108}, {"X", 136}}, 80));
    // One pixel left of the field: clearing must not spill over.
    EXPECT_EQ(getpixel(screen, 97, 80), MARK);
    for (auto p : {std::pair{5, 90}, {145, 110}, {123, 100}, {26, 110}, {101, 90}, {70, 90}})
        EXPECT_EQ(getpixel(screen, p.first, p.second), COL_LIGHTGREY) << p.first << "," << p.second;
    EXPECT_EQ(getpixel(screen, 60, 100), COL_BG);  // scale cleared
    expect_button(7, 92, 25, 108, false, "<");
    expect_button(103, 92, 121, 108, false, ">");
    expect_button(90, 92, 100, 108, false, "knob at 3");
    expect_button(125, 92, 143, 108, false, "switch");
    EXPECT_TRUE(field_reads(131, 97, 138, 104, {{"-", 131}}, 97, COL_LIGHTGREY));
    EXPECT_TRUE(field_reads(12, 97, 19, 104, {{"<", 12}}, 97, COL_LIGHTGREY));

    // The slowest setting reads -180; its knob stands at the left end.
    onspeed = 1;
    ispis_speed(-179, 1);
    // The text starts at 100 instead of 108 as it has one character more, so with 8-pixel letters
    // the last digit stays at x 124.
    EXPECT_TRUE(field_reads(98, 77, 143, 89, {{"-180", 100}, {"X", 136}}, 80));
    expect_button(28, 92, 38, 108, false, "knob at -179");
    EXPECT_EQ(getpixel(screen, 60, 100), COL_BG);
    expect_button(7, 92, 25, 108, true, "< pressed");
    // A pressed label moves one pixel right and down, from 12, 97 to 13, 98, and takes the
    // background colour as its ink.
    EXPECT_TRUE(field_reads(13, 98, 20, 105, {{"<", 13}}, 98, COL_WHITE, COL_BG));
    EXPECT_TRUE(field_reads(131, 97, 138, 104, {{"+", 131}}, 97, COL_LIGHTGREY));

    // Dragging: the knob pressed and no arrows drawn.
    clear_to_color(screen, MARK);
    ispis_speed(-34, 4);
    expect_button(57, 92, 67, 108, true, "knob at -34");
    EXPECT_EQ(getpixel(screen, 9, 100), MARK);
    EXPECT_EQ(getpixel(screen, 110, 100), MARK);
    EXPECT_TRUE(field_reads(98, 77, 143, 89, {{" -35", 100}, {"X", 136}}, 80));

    // The ">" held hides "<".
    clear_to_color(screen, MARK);
    ispis_speed(0, 2);
    EXPECT_EQ(getpixel(screen, 9, 100), MARK);
    expect_button(103, 92, 121, 108, true, "> pressed");
    expect_button(87, 92, 97, 108, false, "knob at 0");
}

// The text shows 50 Hz per step, 12 giving 600 and 62 giving 3100, with "None" for 0. The knob
// moves one pixel per step, from 28 at tone 0 to 40 at tone 12.
TEST_F(Sample, TonePanel) {
    clear_to_color(screen, MARK);
    ispis_tone(0, 0);
    EXPECT_TRUE(field_reads(88, 117, 145, 129, {{"None", 114}}, 120));
    expect_button(28, 132, 38, 148, false, "knob at 0");
    for (auto p : {std::pair{5, 130}, {145, 150}, {123, 140}, {26, 150}, {101, 130}})
        EXPECT_EQ(getpixel(screen, p.first, p.second), COL_LIGHTGREY) << p.first << "," << p.second;

    ontone = 0;
    ispis_tone(12, 8);
    EXPECT_TRUE(field_reads(88, 117, 145, 129, {{"  600", 88}, {"Hz", 130}}, 120));
    expect_button(40, 132, 50, 148, false, "knob at 12");
    expect_button(125, 132, 143, 148, true, "switch pressed");
    EXPECT_TRUE(field_reads(132, 138, 139, 145, {{"-", 132}}, 138, COL_WHITE, COL_BG));
    expect_button(7, 132, 25, 148, false, "<");
    expect_button(103, 132, 121, 148, false, ">");
    ispis_tone(62, 0);
    EXPECT_TRUE(field_reads(88, 117, 145, 129, {{" 3100", 88}, {"Hz", 130}}, 120));
    expect_button(90, 132, 100, 148, false, "knob at 62");
}

TEST_F(Sample, DecodeSpeedPanel) {
    clear_to_color(screen, MARK);
    ispis_cwspeed(-4, 0);
    EXPECT_TRUE(field_reads(88, 157, 120, 169, {{"1051", 88}}, 160));
    // The unit is compared on the mark colour because it is drawn without clearing what lies
    // behind it, unlike the number beside it.
    EXPECT_TRUE(field_reads(122, 160, 145, 167, {{"lpm", 122}}, 160, MARK));
    for (auto p : {std::pair{5, 170}, {145, 190}, {123, 180}, {26, 190}, {101, 170}})
        EXPECT_EQ(getpixel(screen, p.first, p.second), COL_LIGHTGREY) << p.first << "," << p.second;
    EXPECT_EQ(getpixel(screen, 50, 180), MARK);  // the scale is not cleared
    expect_button(7, 172, 25, 188, false, "<");
    expect_button(103, 172, 121, 188, false, ">");
    expect_button(69, 172, 79, 188, false, "knob at -4");
    expect_button(125, 172, 143, 188, false, "GO");
    EXPECT_TRUE(field_reads(127, 177, 142, 184, {{"GO", 127}}, 177, COL_LIGHTGREY));
}

}  // namespace
