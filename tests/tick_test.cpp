#include <gtest/gtest.h>

#include <allegro.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "audio/buffers.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/input.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/status.h"
#include "core/tick.h"
#include "screen/grafika.h"
#include "tests/headless_allegro.h"
#include "tests/screen_support.h"
#include "tests/support.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

std::time_t at(int h, int m, int s) {
    std::tm t{};
    t.tm_year = 98;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string hms(std::time_t t) {
    std::tm tm;
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &tm);
    return text;
}

// Whether a boundary asked the main loop for a recording, the request taken; the
// boundary never queues a key for it, which a dialog open at the time would read.
bool recording_asked() {
    EXPECT_FALSE(keypressed());
    clear_keybuf();
    bool asked = record_request;
    record_request = false;
    return asked;
}


class Tick : public testing::Test {
protected:
    void SetUp() override {
        start_headless_allegro();
        load_template_settings();
        ASSERT_TRUE(alociraj_buffere());
        ocisti_buffere();
        PERIOD = 0;
        AUTORECORD = 0;
        change_mainlenght();
        reset_run_state();
        start_periods();
        screen_support::start_up_blocks();
        clear_keybuf();
        clear_to_color(screen, COL_BG);
        fixed_clock = at(12, 30, 30);
    }
    void TearDown() override {
        stop_playback();
        stop_tx_stream();
        fixed_clock = 0;
        free_buffere();
    }
    // PLAY of `length` samples of silence, in stream buffers of 1024.
    void play_silence(uint32_t length) {
        PLAYBUF = 1024;
        samples.assign(length, SILENCE);
        main_buffer = samples.data();
        main_lenght = length;
        work_status = play(work_status | WS_PLAYING);
    }
    std::vector<unsigned char> samples;
    // The clock jumps to h:m:s and one tick runs.
    void tick_at(int h, int m, int s, int maska = 1) {
        fixed_clock = at(h, m, s);
        kuca(maska);
    }
};

// Boundaries over a walk of the clock second by second, seen as changes of the period
// reference; with AutoRecord off and nothing running, a boundary starts nothing.
struct walk_case {
    const char* what;
    int period;
    std::time_t from, to;
    std::vector<std::string> boundaries;
};

void PrintTo(const walk_case& c, std::ostream* os) { *os << c.what; }

class TickBoundaries : public Tick, public testing::WithParamInterface<walk_case> {};

TEST_P(TickBoundaries, FallOnTheGrid) {
    const walk_case& c = GetParam();
    PERIOD = c.period;
    AUTORECORD = 0;
    fixed_clock = c.from;
    set_startperiod();
    std::vector<std::string> seen;
    for (std::time_t t = c.from + 1; t <= c.to; t++) {
        std::string before = STARTPERIOD;
        fixed_clock = t;
        kuca(1);
        if (before != STARTPERIOD) seen.push_back(hms(t));
    }
    EXPECT_EQ(seen, c.boundaries);
    EXPECT_FALSE(recording_asked());
}

INSTANTIATE_TEST_SUITE_P(
    Walks, TickBoundaries,
    testing::Values(
        walk_case{"2.5 min begun at 12:31:10", 2, at(12, 31, 10), at(12, 43, 0),
                  {"12:32:30", "12:35:00", "12:37:30", "12:40:00", "12:42:30"}},
        walk_case{"2.5 min begun at 12:38:00", 2, at(12, 38, 0), at(12, 41, 0), {"12:40:00"}},
        walk_case{"1.0 min across the hour", 1, at(12, 57, 30), at(13, 1, 30),
                  {"12:58:00", "12:59:00", "13:00:00", "13:01:00"}},
        walk_case{"periods off", 0, at(12, 57, 30), at(13, 12, 0), {}}),
    [](const auto& info) { return case_name(info.param.what); });

// The first tick after start-up compares with "000": a boundary unless the clock still
// lies in the first period of its grid; it takes the idle case, so AutoRecord records.
struct first_case {
    const char* what;
    int period;
    std::time_t clock;
    const char* reference;  // STARTPERIOD after the tick
};

void PrintTo(const first_case& c, std::ostream* os) { *os << c.what; }

class TickFirst : public Tick, public testing::WithParamInterface<first_case> {};

TEST_P(TickFirst, AfterStartUp) {
    const first_case& c = GetParam();
    PERIOD = c.period;
    AUTORECORD = 1;
    fixed_clock = c.clock;
    kuca(1);
    bool boundary = std::strcmp(c.reference, "000") != 0;
    EXPECT_EQ(recording_asked(), boundary);
    EXPECT_STREQ(STARTPERIOD, c.reference);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, TickFirst,
    testing::Values(first_case{"1.0 min in minute 5", 1, at(12, 35, 20), "520"},
                    first_case{"1.0 min in minute 0", 1, at(12, 30, 20), "000"},
                    first_case{"2.5 min at 2:29", 2, at(12, 32, 29), "000"},
                    first_case{"2.5 min at 2:30", 2, at(12, 32, 30), "230"},
                    first_case{"2.5 min at 9:59", 2, at(12, 39, 59), "959"},
                    first_case{"periods off", 0, at(12, 35, 20), "000"}),
    [](const auto& info) { return case_name(info.param.what); });

// Before the main loop begins (start-up's first full redraw runs ticks) no tick takes a
// boundary, whatever the reference says; the loop's start puts it back to "000".
TEST_F(Tick, NoBoundaryBeforeTheMainLoopBegins) {
    PERIOD = 1;
    AUTORECORD = 1;
    tick_reset();
    tick_at(12, 35, 20);
    tick_at(12, 36, 0);
    EXPECT_FALSE(recording_asked());
    EXPECT_STREQ(STARTPERIOD, "000");
    set_startperiod();  // as a stop during start-up would
    start_periods();
    EXPECT_STREQ(STARTPERIOD, "000");
    tick_at(12, 36, 1);
    EXPECT_TRUE(recording_asked());
    EXPECT_STREQ(STARTPERIOD, "601");
}

// Automatic operation: at each boundary of 1.0-minute periods the state is set as the
// period before left it (the recording and transmit modules are stood in for), and the
// tick's choice is read from its request for a recording. A transmission or playback
// never outlives the boundary, whether a recording follows or not.
enum state { IDLE, RECORDING, TRANSMITTING, PLAYING };

struct step {
    state running;
    bool asks_record;  // a recording asked of the main loop
};

struct auto_case {
    const char* what;
    int txnext, autorecord;
    std::vector<step> steps;
};

void PrintTo(const auto_case& c, std::ostream* os) { *os << c.what; }

void enter(state s) {
    stop_playback();
    stop_tx_stream();
    work_status = WS_NO_FFT | WS_NO_DECODE;
    sb_dma_active = 0;
    if (s == RECORDING) {
        // The recording bit with the driver idle: stopping it touches no transfer.
        work_status |= WS_RECORDING;
        sb_curlength = main_lenght - PLAYBUF;
    } else if (s == TRANSMITTING) {
        work_status |= WS_TRANSMITTING;
        tx_signal = play_audio_stream(PLAYBUF, 8, FALSE, DSP_SPEED, 255, 255);
    } else if (s == PLAYING) {
        work_status = play(work_status | WS_PLAYING);
    }
}

class TickAutomatic : public Tick, public testing::WithParamInterface<auto_case> {};

TEST_P(TickAutomatic, ActsOncePerBoundary) {
    const auto_case& c = GetParam();
    PERIOD = 1;
    TXNEXT = c.txnext;
    AUTORECORD = c.autorecord;
    tick_at(12, 30, 30);
    int minute = 31;
    for (const step& s : c.steps) {
        SCOPED_TRACE(testing::Message() << "boundary at 12:" << minute << ", state " << s.running);
        enter(s.running);
        tick_at(12, minute, 0);
        tick_at(12, minute, 1);
        tick_at(12, minute, 59);
        EXPECT_EQ(recording_asked(), s.asks_record);
        if (s.running == TRANSMITTING || s.running == PLAYING) {
            EXPECT_EQ(tx_signal, nullptr);
            EXPECT_EQ(playback_stream, nullptr);
            EXPECT_EQ(work_status & (WS_TRANSMITTING | WS_PLAYING), 0);
        }
        minute++;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TickAutomatic,
    testing::Values(
        // a -> send, b -> "r": receive and transmit alternate
        auto_case{"message set AutoRecord on", 3, 1,
                  {{RECORDING, false}, {TRANSMITTING, true}, {RECORDING, false}, {PLAYING, true}}},
        // b -> stop all, c -> send: transmit and idle alternate
        auto_case{"message set AutoRecord off", 3, 0,
                  {{TRANSMITTING, false}, {IDLE, false}, {PLAYING, false}, {IDLE, false}}},
        // a -> stop, d -> "r": receive and idle alternate
        auto_case{"no message AutoRecord on", 0, 1,
                  {{RECORDING, false}, {IDLE, true}, {RECORDING, false}, {IDLE, true}}},
        // each boundary stops what runs, nothing starts
        auto_case{"no message AutoRecord off", 0, 0,
                  {{RECORDING, false}, {PLAYING, false}, {TRANSMITTING, false}, {IDLE, false}}}),
    [](const auto& info) { return case_name(info.param.what); });

// With TxPeriod the clock alone decides at each boundary, whatever ran up to it: the
// station's transmit period sends the automatic message, a receive period asks for a
// recording with AutoRecord on. The states marked are those that, without TxPeriod,
// would move the schedule (a hand send, a recording run on or stopped early).
struct clock_step {
    int minute, second;  // the boundary, 12:minute:second
    state running;
    bool sends, asks_record;
};

struct clock_case {
    const char* what;
    int period, txperiod, txnext, autorecord;
    std::vector<clock_step> steps;
};

void PrintTo(const clock_case& c, std::ostream* os) { *os << c.what; }

class TickByClock : public Tick, public testing::WithParamInterface<clock_case> {
protected:
    void TearDown() override {
        TxPeriod = 0;
        Tick::TearDown();
    }
};

TEST_P(TickByClock, TheStationsPeriodComesFromTheClock) {
    const clock_case& c = GetParam();
    PERIOD = c.period;
    TxPeriod = c.txperiod;
    TXNEXT = c.txnext;
    AUTORECORD = c.autorecord;
    tick_at(12, 30, 30);
    for (const clock_step& s : c.steps) {
        SCOPED_TRACE(testing::Message() << "boundary at 12:" << s.minute << ":" << s.second << ", state " << s.running);
        enter(s.running);
        tick_at(12, s.minute, s.second);
        tick_at(12, s.minute, s.second + 1);
        EXPECT_EQ(recording_asked(), s.asks_record);
        EXPECT_EQ((work_status & WS_TRANSMITTING) != 0, s.sends);
        EXPECT_EQ(tx_signal != nullptr, s.sends);
        EXPECT_EQ(work_status & (WS_RECORDING | WS_PLAYING), 0) << "nothing runs on over a boundary";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TickByClock,
    testing::Values(
        clock_case{"1 0 min TX in the even minutes", 1, 1, 3, 1,
                   {{32, 0, TRANSMITTING, true, false},  // a hand send in the receive period
                    {33, 0, IDLE, false, true},
                    {34, 0, RECORDING, true, false},
                    {35, 0, RECORDING, false, true}}},  // a recording run through the transmit period
        clock_case{"1 0 min TX in the odd minutes no message", 1, 2, 0, 1,
                   {{32, 0, IDLE, false, true},
                    {33, 0, IDLE, false, false},  // a recording stopped early
                    {34, 0, PLAYING, false, true}}},
        clock_case{"2 5 min TX from m0 00 and m5 00 AutoRecord off", 2, 1, 1, 0,
                   {{32, 30, TRANSMITTING, false, false},
                    {35, 0, IDLE, true, false},
                    {37, 30, TRANSMITTING, false, false},
                    {40, 0, RECORDING, true, false}}},
        clock_case{"2 5 min TX from m2 30 and m7 30", 2, 2, 2, 1,
                   {{32, 30, RECORDING, true, false},
                    {35, 0, IDLE, false, true},
                    {37, 30, PLAYING, true, false}}}),
    [](const auto& info) { return case_name(info.param.what); });

// The QUIT prompt stops both streams, keeps the status bits and runs no tick while it
// waits; boundaries that passed meanwhile are acted on at the next tick, once, and the
// refills leave the streams that are gone alone.
TEST_F(Tick, BoundaryDuringQuitPromptIsActedOnOnce) {
    for (int autorecord : {1, 0}) {
        SCOPED_TRACE(autorecord ? "AutoRecord on" : "AutoRecord off");
        PERIOD = 1;
        AUTORECORD = autorecord;
        work_status = WS_NO_FFT | WS_NO_DECODE;
        tick_at(12, 30, 50);
        work_status = play(work_status | WS_PLAYING);
        tick_at(12, 30, 51);
        stop_playback();
        uint32_t position = buf_pos1;
        tick_at(12, 33, 10);
        tick_at(12, 33, 11);
        tick_at(12, 33, 40);
        EXPECT_EQ(buf_pos1, position);
        EXPECT_EQ(recording_asked(), autorecord == 1);
        EXPECT_STREQ(STARTPERIOD, "310");
        EXPECT_EQ(work_status & WS_PLAYING, 0);
    }
}

// The clock's cells as a reference draws them: cleared, then the character.
void draw_reference_cell(BITMAP* ref, int i, char c) {
    BITMAP* shown = screen;
    screen = ref;
    int x = 174 + 48 * i;
    rectfill(screen, x, 227, x + 48, 268, COL_BG);
    char text[2] = {c, 0};
    ispis_slova(text, x, 227);
    screen = shown;
}

bool same_area(BITMAP* a, BITMAP* b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
}

const int MARK = COL_RED;  // paint under the clock that a redrawn cell replaces

TEST_F(Tick, ClockDrawsAllCellsFirstThenOnlyChangedOnes) {
    BITMAP* ref = create_bitmap_ex(8, 640, 480);
    clear_to_color(ref, MARK);
    rectfill(screen, 150, 222, 580, 274, MARK);
    tick_at(12, 31, 59);
    EXPECT_STREQ(time1, "12:31:59");
    EXPECT_STREQ(date1, " 5. Mar 1998");
    for (int i = 0; i < 8; i++) draw_reference_cell(ref, i, "12:31:59"[i]);
    EXPECT_TRUE(same_area(screen, ref, 174, 227, 558, 268)) << "first tick";
    // The date next to its label, cleared first.
    clear_to_color(ref, COL_BG);
    textout_ex(ref, font, " 5. Mar 1998", 540, 0, COL_WHITE, -1);
    EXPECT_TRUE(same_area(screen, ref, 540, 0, 639, 10));

    // 12:32:00 changes the last three digits; the rest keep what lies under them.
    rectfill(screen, 150, 222, 580, 274, MARK);
    clear_to_color(ref, MARK);
    tick_at(12, 32, 0);
    for (int i : {4, 6, 7}) draw_reference_cell(ref, i, "12:32:00"[i]);
    EXPECT_TRUE(same_area(screen, ref, 174, 227, 558, 268)) << "second tick";

    // Suppressed digits are noted as drawn: at 12:32:02 with them shown again only the
    // last cell is drawn, though 12:32:01 passed unseen.
    rectfill(screen, 150, 222, 580, 274, MARK);
    tick_at(12, 32, 1, 0);
    EXPECT_EQ(getpixel(screen, 174 + 48 * 7 + 20, 240), MARK);
    tick_at(12, 32, 2);
    clear_to_color(ref, MARK);
    draw_reference_cell(ref, 7, '2');
    EXPECT_TRUE(same_area(screen, ref, 174, 227, 558, 268)) << "after a suppressed change";
    destroy_bitmap(ref);
}

TEST_F(Tick, ScreenshotIsWrittenAndReplaced) {
    std::remove("screen.bmp");
    rectfill(screen, 10, 10, 20, 20, COL_RED);
    kkk = KC_CTRL_INSERT;
    kuca(1);
    EXPECT_EQ(kkk, 0);
    PALETTE p;
    BITMAP* first = load_bitmap("screen.bmp", p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->w, 640);
    EXPECT_EQ(bitmap_color_depth(first), 8);
    EXPECT_EQ(getpixel(first, 15, 15), COL_RED);
    destroy_bitmap(first);

    rectfill(screen, 10, 10, 20, 20, COL_DARKGREEN);
    kkk = KC_CTRL_INSERT;
    kuca(1);
    BITMAP* second = load_bitmap("screen.bmp", p);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(getpixel(second, 15, 15), COL_DARKGREEN);
    destroy_bitmap(second);
}

// Pixels of the position strip (151..637, 192..198) in one row.
std::vector<int> strip_row() {
    std::vector<int> row;
    for (int x = 151; x <= 637; x++) row.push_back(getpixel(screen, x, 195));
    return row;
}

std::vector<int> expected_strip(int x, int colour) {
    std::vector<int> row(487, COL_BG);
    for (int i = 1; i <= x; i++) row[i] = colour;
    return row;
}

bool readout_shows(uint32_t value) {
    BITMAP* ref = create_bitmap_ex(8, 640, 480);
    clear_to_color(ref, COL_BG);
    char text[16];
    std::snprintf(text, sizeof text, "%07u", value);
    textout_ex(ref, font, text, 186, 202, COL_WHITE, -1);
    bool same = same_area(screen, ref, 186, 202, 242, 209);
    destroy_bitmap(ref);
    return same;
}

// The audible position lags two stream buffers of output behind the read position, counted
// in the samples they hold.
TEST_F(Tick, PlayReadoutLagsAndTheBarCutsTheCentreLine) {
    speed = 0;
    play_silence(8192);
    rectfill(screen, 150, 190, 639, 210, MARK);
    hline(screen, 150, 115, 639, MARK);
    kuca(1);  // read position 1024: heard 1024 - 2048, i.e. 7168
    EXPECT_EQ(buf_pos1, 1024u);
    EXPECT_TRUE(readout_shows(7168));
    int x = 485 * 7168 / 8192;  // 424
    EXPECT_EQ(strip_row(), expected_strip(x, COL_DARKGREEN));
    EXPECT_EQ(oldplaypointer, 151 + x);
    EXPECT_EQ(getpixel(screen, 150, 115), MARK);
    EXPECT_EQ(getpixel(screen, 151, 115), COL_WHITE);
    EXPECT_EQ(getpixel(screen, 145 + x, 115), COL_WHITE);
    for (int gx = 146 + x; gx <= 156 + x; gx++)
        EXPECT_EQ(getpixel(screen, gx, 115), gx == 151 + x ? COL_YELLOW : COL_BG) << gx;
    EXPECT_EQ(getpixel(screen, 157 + x, 115), COL_WHITE);

    // The two queued buffers in input samples, whatever the speed: after one buffer of
    // 1024 outputs from the start of 20000 samples.
    struct lag_case { const char* what; int speed, onspeed; uint32_t read, lag; };
    const lag_case lags[] = {
        {"a quarter of the speed: four outputs a sample", -3, 1, 256, 512},
        {"four times the speed: four samples an output", 3, 1, 4096, 8192},
        {"the speed effect off", 3, 0, 1024, 2048},
    };
    for (const lag_case& c : lags) {
        SCOPED_TRACE(c.what);
        speed = c.speed;
        onspeed = c.onspeed;
        play_silence(20000);
        kuca(1);
        EXPECT_EQ(buf_pos1, c.read);
        EXPECT_TRUE(readout_shows(20000 + c.read - c.lag));
    }
    onspeed = 1;
    play_silence(8192);

    // With the waveform covered nothing is drawn; with the main screen hidden only the
    // read-out is.
    speed = 0;
    work_status = play(work_status | WS_PLAYING);
    rectfill(screen, 150, 190, 639, 210, MARK);
    kuca(3);
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
    EXPECT_EQ(getpixel(screen, 190, 205), MARK);
    kuca(0);
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
    EXPECT_TRUE(readout_shows(0));
}

TEST_F(Tick, ABarBackAtZeroLeavesBackgroundAndAWholeCentreLine) {
    play_silence(4096);
    hline(screen, 150, 115, 639, MARK);
    kuca(1);  // read position 1024, heard 3072
    EXPECT_EQ(strip_row(), expected_strip(485 * 3072 / 4096, COL_DARKGREEN));
    kuca(1);  // read position 2048, heard 0
    EXPECT_TRUE(readout_shows(0));
    EXPECT_EQ(strip_row(), expected_strip(0, COL_DARKGREEN));
    for (int x = 151; x <= 639; x++) ASSERT_EQ(getpixel(screen, x, 115), COL_WHITE) << x;
}

TEST_F(Tick, RecordingProgressDrawsWhenThePositionMoves) {
    PLAYBUF = 1024;
    work_status |= WS_RECORDING;
    sb_dma_active = 1;
    uint32_t p = 100000;
    sb_curlength = main_lenght - p;
    rectfill(screen, 150, 190, 639, 210, MARK);
    kuca(0);  // drawn whatever bit 1 says
    EXPECT_TRUE(readout_shows(p));
    int x = (int)(485u * p / main_lenght);
    EXPECT_EQ(strip_row(), expected_strip(x, COL_RED));
    EXPECT_EQ(oldrecpointer, 151 + x);
    EXPECT_EQ(oldposition, (int32_t)p);

    rectfill(screen, 150, 190, 639, 210, MARK);
    kuca(1);  // not moved: nothing drawn
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
    sb_curlength = main_lenght - 2 * p;
    kuca(3);  // covered: nothing drawn, position not taken
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
    EXPECT_EQ(oldposition, (int32_t)p);
    EXPECT_EQ(work_status & WS_RECORDING, WS_RECORDING);
}

// A playback started during a recording stops the card but hands back the recording
// bit; the tick ends it even when the position did not move.
TEST_F(Tick, IdleDriverEndsARecordingLeftSet) {
    work_status |= WS_RECORDING;
    sb_dma_active = 0;
    sb_curlength = main_lenght;
    oldposition = 0;
    kuca(1);
    EXPECT_EQ(work_status & (WS_RECORDING | WS_ENDED), 0);
    EXPECT_EQ(oldposition, 0);
}

// A fixed wait keeps a running playback fed, buffer after buffer, and is no tick: the
// boundary that falls due meanwhile, the clock and the play position wait for the next one.
TEST_F(Tick, RestFedRefillsTheStreamsAndNothingElse) {
    PERIOD = 1;
    AUTORECORD = 1;
    speed = 0;
    play_silence(8192);  // the period reference: 12:30:30
    fixed_clock = at(12, 31, 0);
    rectfill(screen, 150, 190, 639, 210, MARK);
    rest_fed(20);
    EXPECT_GE(buf_pos1, 2048u);  // every buffer the library offered, not only the first
    EXPECT_STREQ(STARTPERIOD, "030");
    EXPECT_STREQ(time1, "12:30:30");
    EXPECT_FALSE(recording_asked());
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
    EXPECT_EQ(work_status & WS_PLAYING, WS_PLAYING);
    kuca(1);  // playing at a boundary with AutoRecord on: stopped, a recording asked for
    EXPECT_TRUE(recording_asked());
}

// A pass sleeps at most the input interval, never past the next second, and while a
// stream plays at most half its buffer; a transmit bit without its stream adds nothing.
TEST_F(Tick, IdleSleepsUntilTheNextThingDue) {
    const struct {
        const char* what;
        int status;  // work_status bits besides those of a playback started
        bool playing;
        long rate;
        int playbuf;
        long most_ns;
    } cases[] = {
        {"idle", 0, false, 11025, 1024, 10000000},
        {"playing at 44100 Hz in buffers of 256", 0, true, 44100, 256, 2902494},
        {"playing at 11025 Hz in buffers of 256", 0, true, 11025, 256, 10000000},
        {"transmit bit, no stream", WS_TRANSMITTING, false, 44100, 256, 10000000},
    };
    for (const auto& c : cases) {
        DSP_SPEED = c.rate;
        if (c.playing) play_silence(8192);
        PLAYBUF = c.playbuf;
        work_status |= c.status;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long to_second = 1000000000 - now.tv_nsec;
        long ns = idle_ns();
        EXPECT_LE(ns, c.most_ns) << c.what;
        EXPECT_LE(ns, to_second + 100000) << c.what;
        EXPECT_GE(ns, std::min(c.most_ns, to_second - 1000000)) << c.what;
        stop_playback();
        work_status = ws_apply(work_status & ~(WS_PLAYING | WS_TRANSMITTING));
    }
}

// The driver's end, posted but not applied yet when the tick runs: the tick takes it in
// rather than finding the driver idle with the recording bit set and stopping a second
// time (STOP's flash and a new period reference).
TEST_F(Tick, TakesInTheRecordingsPostedEnd) {
    work_status |= WS_RECORDING;
    sb_dma_active = 0;
    sb_curlength = 0;
    std::strcpy(STARTPERIOD, "111");
    recording_ended();
    kuca(1);
    EXPECT_EQ(work_status & (WS_RECORDING | WS_ENDED), WS_ENDED);
    EXPECT_STREQ(STARTPERIOD, "111") << "stopped again: the period reference moved";
}

// The refills act only on streams that exist.
TEST_F(Tick, RefillSkipsMissingStreams) {
    work_status |= WS_PLAYING | WS_TRANSMITTING;
    buf_pos1 = 5;
    rectfill(screen, 150, 190, 639, 210, MARK);
    kuca(1);
    EXPECT_EQ(buf_pos1, 5u);
    EXPECT_EQ(getpixel(screen, 200, 195), MARK);
}

}  // namespace
