/*
 * Drives the mixer code and checks it from three sides: the values written to the sound card's
 * index and data ports, the pixels left on a headless screen, and the bytes of kestra.ini. The
 * volume, channel and source settings are globals shared with the code under test, so the fixture
 * puts them back to known values before each test. Register tests bracket a call with
 * bus_trace_start and bus_trace_take and reduce the trace to register and value pairs. Tests of
 * the mouse need a second thread, because the code under test holds the calling thread until the
 * button changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "platform/bus.h"
#include "screen/grafika.h"
#include "tests/fixtures/machine.h"
#include "tests/screen_support.h"
#include "tests/support.h"

namespace {

// Reading a register takes two port accesses: the number goes to the index port, then the value
// comes from the data port. Both would show up in a running trace, so the tests call this only
// after bus_trace_take. The ports are those of base 0x220.
uint8_t mixer_register(uint8_t reg) {
    port_out(0x224, reg);
    return port_in(0x225);
}

// (register, value) pairs written through a base's index and data ports.
std::vector<std::pair<int, int>> mixer_writes(const std::vector<port_event>& t, uint16_t base) {
    std::vector<std::pair<int, int>> w;
    // The index is carried from one event to the next, as a data write names no register itself.
    // Writing 0x22 to base + 4 and then 0xCC to base + 5 gives the pair {0x22, 0xCC}; a data write
    // with no index before it would show as register -1.
    int index = -1;
    for (const port_event& e : t) {
        if (!e.write) continue;
        if (e.port == base + 4) index = e.value;
        if (e.port == base + 5) w.push_back({index, e.value});
    }
    return w;
}

// Only the globals change here; the card sees nothing until a setting function runs. In a channel
// value 1 is left, 2 is right, 3 is both and 0 is muted.
void levels(int mv, int mc, int wv, int wc, int lv, int lc) {
    MASTER_VOLUME = mv, MASTER_CHANNEL = mc, WAVE_VOLUME = wv, WAVE_CHANNEL = wc;
    LINEIN_VOLUME = lv, LINEIN_CHANNEL = lc;
}

// Binary mode keeps CR LF as it stands, which the comparisons of whole files need. A file that
// cannot be opened reads as an empty string.
std::string read_file(const char* name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Mixer : ::testing::Test {
    void SetUp() override {
        machine_fresh();
        screen_support::once();  // a headless screen, shared with the screen's tests
        clear_to_color(screen, 0);
        RECORD_SOURCE = 1;
        levels(12, 3, 12, 3, 10, 3);
        work_status = 0xC0;
    }
};

TEST_F(Mixer, SettingsWriteTheirRegistersInOrder) {
    struct level_case {
        const char* what;
        int mv, mc, lv, lc, source, mode;
        std::vector<std::pair<int, int>> writes;  // 0x0C, 0x22, 0x04, 0x2E, 0x28, 0x0A
    };
    // A volume fills the high nibble for left and the low nibble for right: 12 on the right gives
    // 0x0C, on both sides 0xCC, and 9 on the left gives 0x90. The line-in registers 0x2E, 0x28 and
    // 0x0A get a level only with mode 0 and an open channel; otherwise zeros are written, so that
    // an earlier level does not stay on.
    const level_case cases[] = {
        {"master right only", 12, 2, 10, 3, 1, 1, {{0x0C, 6}, {0x22, 0x0C}, {0x04, 0xCC}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}}},
        {"master both", 12, 3, 10, 3, 1, 1, {{0x0C, 6}, {0x22, 0xCC}, {0x04, 0xCC}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}}},
        {"master muted, mic", 12, 0, 10, 3, 0, 1, {{0x0C, 4}, {0x22, 0}, {0x04, 0xCC}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}}},
        {"line left, record", 12, 3, 9, 1, 1, 0, {{0x0C, 6}, {0x22, 0xCC}, {0x04, 0xCC}, {0x2E, 0x90}, {0x28, 0x90}, {0x0A, 9}}},
        {"line left, playback", 12, 3, 9, 1, 1, 1, {{0x0C, 6}, {0x22, 0xCC}, {0x04, 0xCC}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}}},
        {"line muted, record", 12, 3, 9, 0, 1, 0, {{0x0C, 6}, {0x22, 0xCC}, {0x04, 0xCC}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}}},
    };
    for (const level_case& c : cases) {
        levels(c.mv, c.mc, 12, 3, c.lv, c.lc);
        RECORD_SOURCE = c.source;
        bus_trace_start();
        postavi_mixer(c.mode);
        EXPECT_EQ(mixer_writes(bus_trace_take(), 0x220), c.writes) << c.what;
        // Playback writes zero to the line-in registers, but the user's setting has to survive for
        // the next recording.
        EXPECT_EQ(LINEIN_VOLUME, c.lv) << c.what;
    }
    // The two calls differ in bit 1 of register 0x0E alone.
    set_mono();
    EXPECT_EQ(mixer_register(0x0E), 0x20);
    set_stereo();
    EXPECT_EQ(mixer_register(0x0E), 0x22);
}

TEST_F(Mixer, BaseComesFromEveryAInBlasterAndOnly201To3FFIsWritten) {
    struct base_case {
        const char* blaster;
        int base;  // 0: nothing written
    };
    // The last A with digits wins, even inside a word, and an A without digits leaves the default
    // 0x220. The values 200, 201, 3FF and 400 stand on both sides of the two limits.
    const base_case cases[] = {
        {"A240 I5 D1", 0x240}, {"a230", 0x230}, {"A240 T4 A260", 0x260}, {"T4 I5 D1", 0x220}, {"A I5", 0x220},
        {"XA250", 0x250},      {"A200", 0},     {"A201", 0x201},        {"A3FF", 0x3FF},    {"A400", 0},
    };
    for (const base_case& c : cases) {
        setenv("BLASTER", c.blaster, 1);
        bus_trace_start();
        postavi_mixer(1);
        set_stereo();  // uses the base found last
        std::vector<port_event> t = bus_trace_take();
        // Seven registers are six from postavi_mixer and one from set_stereo. Each takes an index
        // and a data write, so the trace must hold exactly 14 events; a stray read or write would
        // change the count. With a base out of range it must be empty.
        size_t expected = c.base ? 7 : 0;
        EXPECT_EQ(t.size(), 2 * expected) << c.blaster;
        if (c.base) {
            EXPECT_EQ(mixer_writes(t, (uint16_t)c.base).size(), expected) << c.blaster;
        }
    }
}

TEST_F(Mixer, SaveAndRestoreKeepTheStartUpState) {
    const uint8_t regs[8] = {0x04, 0x0A, 0x0C, 0x0E, 0x22, 0x26, 0x28, 0x2E};
    for (int i = 0; i < 8; i++) {
        port_out(0x224, regs[i]);
        // Each register gets a value of its own, 0x11 to 0x88, so a mix-up between two registers
        // in saving or restoring would show.
        port_out(0x225, (uint8_t)(0x11 * (i + 1)));
    }
    mixer_save();
    EXPECT_EQ(mixer_register(0x04), 0x99);  // reset after saving
    // Overwrites several of the registers, so the restore has something to undo.
    postavi_mixer(0);
    bus_trace_start();
    mixer_restore();
    std::vector<std::pair<int, int>> w = mixer_writes(bus_trace_take(), 0x220);
    ASSERT_EQ(w.size(), 9u);
    // The reset, a zero written to register 0, has to come before the eight values, since it would
    // wipe out those already restored.
    EXPECT_EQ(w[0], std::make_pair(0, 0));
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(w[i + 1], std::make_pair((int)regs[i], 0x11 * (i + 1)));
        EXPECT_EQ(mixer_register(regs[i]), 0x11 * (i + 1));
    }
}

TEST_F(Mixer, WindowSettingFollowsWhatRuns) {
    LINEIN_CHANNEL = 1;
    LINEIN_VOLUME = 9;
    struct status_case {
        int status;
        int line_open;  // 0x2E after Ppostavi_mixer, then after Ppostavi_mixer2
        int line_after;
    };
    // In these rows bit 0 of the status decides over the rest: 0xC4 and 0x1C0 close the line, yet
    // 0x1C5, which has their extra bits as well, keeps it open. After Ppostavi_mixer2 the line is
    // open only in the rows with bit 0 set.
    const status_case cases[] = {
        {0xC0, 0x90, 0}, {0xC4, 0, 0}, {0xE0, 0, 0}, {0x1C0, 0, 0}, {0xC1, 0x90, 0x90}, {0x1C5, 0x90, 0x90},
    };
    for (const status_case& c : cases) {
        work_status = c.status;
        Ppostavi_mixer();
        EXPECT_EQ(mixer_register(0x2E), c.line_open) << std::hex << c.status;
        Ppostavi_mixer2();
        EXPECT_EQ(mixer_register(0x2E), c.line_after) << std::hex << c.status;
    }
}

TEST_F(Mixer, SaveRewritesTheSixValuesInPlaceOrAtTheEndOfAShortLine) {
    enter_fresh_dir(ini_with({{"WaveVolume=", "WaveVolume=5"}, {"WaveChannel=", "waveCHANNEL=1\r"}}));
    std::string before = read_file("kestra.ini");
    levels(7, 3, 12, 2, 10, 1);
    save();
    std::string after = read_file("kestra.ini");
    std::string expected = before;
    // Builds the expected file by replacing as many characters after the key as old_rest is long;
    // the text of old_rest is not compared. A value is written with five blanks behind it, so 7
    // covers the six characters of "12" and four blanks, while 12 over a lone 5 lengthens the line
    // by six. The search minds case, hence the odd spelling of one key.
    auto put = [&](const std::string& line_start, const std::string& old_rest, const std::string& new_rest) {
        size_t at = expected.find(line_start);
        ASSERT_NE(at, std::string::npos) << line_start;
        expected.replace(at + line_start.size(), old_rest.size(), new_rest);
    };
    put("MasterVolume=", "12    ", "7     ");    // one digit: six characters
    put("MasterChannel=", "3     ", "3     ");
    put("WaveVolume=", "5", "12     ");          // a short line ends with the value
    put("waveCHANNEL=", "1", "2     ");          // key case ignored; CR LF kept
    put("LineInVolume=", "10     ", "10     ");  // two digits: seven characters
    put("LineInChannel=", "3     ", "1     ");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(read_file("kestra.ini.new"), "");  // nothing left beside it
}

// Each failure is SAVE's alone: it returns to the window with the file as it was and
// says why on standard error.
TEST_F(Mixer, AFailedSaveWritesNothingAndTheSessionGoesOn) {
    struct failure_case {
        const char* what;
        // Runs inside the new empty directory, so it creates the file itself where the case needs
        // one.
        std::function<void()> arrange;
        const char* said;
    };
    const failure_case CASES[] = {
        {"a key missing", [] { std::ofstream("kestra.ini") << ini_with({{"WaveChannel=", ""}}); },
         "Cannot find parameter WaveChannel in KESTRA.INI; nothing written."},
        {"the file gone", [] { std::remove("kestra.ini"); }, "Cannot read KESTRA.INI: kestra.ini: No such file or directory"},
        {"a pipe in its place", [] { std::remove("kestra.ini"); mkfifo("kestra.ini", 0666); }, "is a pipe, not a regular file"},
    };
    for (const failure_case& c : CASES) {
        enter_fresh_dir("");
        c.arrange();
        struct stat st;
        // Decided before the save, because opening a pipe for reading would block until somebody
        // writes to it.
        bool plain = stat("kestra.ini", &st) == 0 && S_ISREG(st.st_mode);
        std::string before = plain ? read_file("kestra.ini") : "";  // a pipe is not read here
        levels(9, 3, 12, 3, 10, 3);
        testing::internal::CaptureStderr();
        save();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        if (plain) {
            EXPECT_EQ(read_file("kestra.ini"), before) << c.what;
        }
        EXPECT_EQ(getpixel(screen, 410, 255), COL_WHITE) << c.what;  // SAVE drawn released again
        EXPECT_EQ(getpixel(screen, 415, 262), COL_LIGHTGREY) << c.what;
    }
}

TEST_F(Mixer, SaveThatRunsOutOfRoomLeavesTheFile) {
    enter_fresh_dir(ini_with({}));
    std::string before = read_file("kestra.ini");
    levels(9, 3, 12, 3, 10, 3);
    std::string said = with_file_size_limit(100, [] { save(); });
    // The pattern has to match the whole of standard error, so no other message may come before or
    // after this one.
    EXPECT_THAT(said, testing::MatchesRegex("SAVE: cannot write .*File too large; KESTRA.INI is unchanged.\n"));
    EXPECT_EQ(read_file("kestra.ini"), before);
}

// The left button pressed at (x, y), the pointer dragged to x = drag_to after a moment
// (-1: not moved), and the button released after `ms`.
void hold(int x, int y, int ms, const std::function<void()>& act, int drag_to = -1) {
    mouse_x = x;
    mouse_y = y;
    mouse_b = 1;
    // The calling thread is busy inside act() until the button goes up, so the movement comes from
    // here. With 300 ms the drag happens after 100 ms and the release 200 ms later. The join below
    // keeps a late release from reaching the next press.
    std::thread hand([ms, drag_to] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / 3));
        if (drag_to >= 0) mouse_x = drag_to;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - ms / 3));
        mouse_b = 0;
    });
    act();
    hand.join();
}

TEST_F(Mixer, DraggingTheTrackSetsTheVolumeFromThePointer) {
    // 446 and 447 lie on either side of a step: counted from 421 with 6.33 pixels a step, 25
    // pixels make 3.9 and 26 make 4.1, cut to 3 and 4. Positions beyond the track's ends must stop
    // at 0 and 15.
    const int drags[][2] = {{446, 3}, {447, 4}, {520, 15}, {600, 15}, {421, 0}, {300, 0}};
    for (const auto& d : drags) {
        MASTER_VOLUME = 10;
        kliznik("Master", MASTER_VOLUME, MASTER_CHANNEL, 410, 175, 0);
        bool outside = d[0] > 520 || d[0] < 421;  // pressed on the track, dragged out of it
        hold(outside ? 470 : d[0], 188, 300, [] { promjeni(0x22, 183, MASTER_VOLUME, MASTER_CHANNEL); },
             outside ? d[0] : -1);
        EXPECT_EQ(MASTER_VOLUME, d[1]) << "x " << d[0];
        EXPECT_EQ(mixer_register(0x22), d[1] * 0x11) << "x " << d[0];
        // The knob's offset is cut to a whole pixel: volume 4 gives 25, so its pixel is looked for
        // at x = 447.
        int k = (int)(6.3333335f * d[1]);
        EXPECT_EQ(getpixel(screen, 410 + 12 + k, 188), COL_LIGHTGREY) << "knob at " << d[1];
        int digits = 0;  // the read-out
        for (int x = 410 + 107; x <= 410 + 123; x++)
            for (int y = 175; y < 183; y++) digits += getpixel(screen, x, y) == COL_WAVE;
        EXPECT_GT(digits, 5) << "x " << d[0];
    }
}

TEST_F(Mixer, ArrowsStepUntilTheEndAndLRToggleTheChannels) {
    // Starting one step from the end, a held arrow has to stop there and not wrap round or run
    // past.
    LINEIN_VOLUME = 1;
    hold(415, 238, 350, [] { promjeni(0x2E, 233, LINEIN_VOLUME, LINEIN_CHANNEL); });
    EXPECT_EQ(LINEIN_VOLUME, 0);
    LINEIN_VOLUME = 14;
    hold(525, 238, 350, [] { promjeni(0x2E, 233, LINEIN_VOLUME, LINEIN_CHANNEL); });
    EXPECT_EQ(LINEIN_VOLUME, 15);
    // Ink on the L and R buttons: a "+" when the side is on, a "." when it is off.
    auto ink = [](int x1) {
        int n = 0;
        for (int x = x1 + 1; x < x1 + 8; x++)
            for (int y = 235; y < 242; y++) n += getpixel(screen, x, y) == COL_BG;
        return n;
    };
    LINEIN_CHANNEL = 3;
    // Draws both buttons in the "on" look first, so the ink counted next is a known "+" to compare
    // the later states with.
    kliznik("", LINEIN_VOLUME, LINEIN_CHANNEL, 410, 225, 0);
    int plus = ink(547);
    hold(550, 238, 50, [] { promjeni(0x2E, 233, LINEIN_VOLUME, LINEIN_CHANNEL); });
    EXPECT_EQ(LINEIN_CHANNEL, 2);
    EXPECT_EQ(mixer_register(0x2E), 0x0F);  // right only: the low nibble
    int dot = ink(547);
    EXPECT_GT(plus, dot);
    EXPECT_GT(dot, 0);
    EXPECT_EQ(ink(567), plus);
    hold(570, 238, 50, [] { promjeni(0x2E, 233, LINEIN_VOLUME, LINEIN_CHANNEL); });
    EXPECT_EQ(LINEIN_CHANNEL, 0);
    EXPECT_EQ(ink(567), dot);
}

TEST_F(Mixer, WindowOpensOverTheScreenAndExitPutsItBack) {
    load_template_settings();  // closing redraws the waveform panel of the main buffer
    PERIOD = 0;  // no boundary in the window's ticks: its stops would outlast the click
    // The clock stands still: a second turning during the closing redraw would draw its
    // digits into the area compared below.
    fixed_clock = 946684810;
    ASSERT_TRUE(alociraj_buffere());
    ocisti_buffere();
    levels(12, 3, 12, 3, 10, 3);
    clear_to_color(screen, COL_WAVE);
    ispis_mixer();
    BITMAP* before = create_bitmap(640, 480);
    blit(screen, before, 0, 0, 0, 0, 640, 480);
    int open_box = -1, open_knob = -1, open_track = -1, open_button = -1, label = 0;
    // mixer() does not return until this thread clicks EXIT, so the open window can only be
    // sampled from here, and before the click, as closing removes it. The pause at the start gives
    // the window time to be drawn.
    std::thread hand([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        open_box = getpixel(screen, 400, 170);
        open_knob = getpixel(screen, 410 + 12 + 76, 188);  // volume 12: knob 76 pixels in
        open_track = getpixel(screen, 430, 188);
        open_button = getpixel(screen, 600, 232);
        for (int x = 410; x < 460; x++)
            for (int y = 175; y < 183; y++) label += getpixel(screen, x, y) == COL_BLUE;
        mouse_x = 540;
        mouse_y = 260;
        mouse_b = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mouse_b = 0;
    });
    mixer();
    hand.join();
    free_buffere();
    EXPECT_EQ(open_box, COL_WHITE);
    EXPECT_EQ(open_knob, COL_LIGHTGREY);
    EXPECT_EQ(open_track, COL_BG);
    EXPECT_EQ(open_button, COL_YELLOW);  // MIXER pressed
    EXPECT_GT(label, 10);                // "Master"
    int differing = 0;  // the window below the waveform panel and its read-outs, which are redrawn
    for (int y = 222; y < 273; y++)
        for (int x = 400; x < 591; x++) differing += getpixel(screen, x, y) != getpixel(before, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(getpixel(screen, 600, 232), COL_LIGHTGREY);  // MIXER released
    destroy_bitmap(before);
    fixed_clock = 0;
}

}  // namespace
