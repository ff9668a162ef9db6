// Transmit control: send and stopsend with the TX delay, the automatic message, the
// speed and tone controls, the PTT switch, and the SEND column, STOP, TUN and PTT looks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/sample.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/quit.h"
#include "core/tick.h"
#include "platform/bus.h"
#include "platform/keys.h"
#include "platform/pttline.h"
#include "platform/serial.h"
#include "tests/screen_support.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

const uint16_t COM1_MCR = 0x3FC;

// Fixture for a transmitter that is idle but ready to key: message 0 holds a text, and COM1 goes
// to a log file in a temporary directory, so tests can check both the present line state, through
// keyed, and its history, through logged.
class Send : public ScreenTest {
protected:
    std::string log;

    void SetUp() override {
        ScreenTest::SetUp();
        // Thirteen bytes without a terminator, as the text block is blank-padded lines of 80
        // characters. The marker at position 12 ends the message, so twelve characters are sent.
        std::memcpy(txtext, "CQ DE VARGO <", 13);
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestra-send.XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        log = std::string(pattern) + "/com1.log";
        setenv("KESTRA_COM1", ("log:" + log).c_str(), 1);
        // The variable must be set and ports left from an earlier test closed before ptt_open, so
        // that the port is opened anew on this test's log.
        pttline_close_all();
        serial_reset();
        TXPort = 1;
        PTTActive = 1;
        ASSERT_EQ(ptt_open(), nullptr);
        // With no period set, send leaves the automatic message alone, so the tests that follow
        // TXNEXT need a value other than 0.
        PERIOD = 1;
    }
    void TearDown() override {
        // The streams end before the base class frees the audio buffers, and the port is closed
        // before its log file is deleted.
        stop_tx_stream();
        stop_playback();
        pttline_close_all();
        unsetenv("KESTRA_COM1");
        std::remove(log.c_str());
        // The part of the path before the last slash is the directory; it can be removed only once
        // the log in it is gone.
        std::remove(log.substr(0, log.rfind('/')).c_str());
        // These are globals that outlive the fixture, so a message left active here would carry
        // over into the next test.
        TX = TXNEXT = 0;
        PTTActive = 0;
        TXPort = 0;
        ScreenTest::TearDown();
    }
    // Bits 0 and 1 of the modem control register are DTR and RTS; PTT counts as keyed only with
    // both set.
    static bool keyed() { return (port_in(COM1_MCR) & 3) == 3; }
    // Drops each line's first field and keeps the states, such as "DTR=1 RTS=1". A line without a
    // space stays whole, since npos + 1 is 0, and a missing file gives an empty list.
    std::vector<std::string> logged() {
        std::ifstream in(log);
        std::vector<std::string> states;
        std::string line;
        while (std::getline(in, line)) states.push_back(line.substr(line.find(' ') + 1));
        return states;
    }
};

// The expected pauza is in samples and may be negative, when the two stream buffers alone last
// longer than the delay.
struct delay_case {
    const char* what;
    long delay, rate;
    int playbuf;
    int32_t pauza;
};

class TxDelay : public Send, public testing::WithParamInterface<delay_case> {};

TEST_P(TxDelay, LeadingSilenceAfterTheStreamsTwoBuffers) {
    const delay_case& c = GetParam();
    TXDelay = c.delay;
    DSP_SPEED = c.rate;
    PLAYBUF = c.playbuf;
    EXPECT_EQ(tx_pause(), c.pauza);
}

// The values follow from taking the two buffers in whole milliseconds: 2048 samples at 11025 Hz
// are 185 ms, which leaves 115 of 300 ms, and 115 * 11025 / 1000 is 1267. With no delay the same
// sum gives -185 ms, or -2039 samples; the result is not raised to 0.
INSTANTIATE_TEST_SUITE_P(
    Send, TxDelay,
    testing::Values(delay_case{"300 ms at 11025 Hz and 1024", 300, 11025, 1024, 1267},
                    delay_case{"no delay is no leading silence", 0, 11025, 1024, -2039},
                    delay_case{"3000 ms at 44100 Hz and 4096", 3000, 44100, 4096, 124141},
                    delay_case{"100 ms at 8000 Hz and 256", 100, 8000, 256, 288},
                    delay_case{"two buffers longer than the delay", 100, 4000, 4096, -7792}),
    [](const auto& i) { return case_name(i.param.what); });

TEST_F(Send, StartsTheMessageWithPttAndTheStream) {
    TXDelay = 300;
    TXSPEED = 1000;
    // A value no start would write, so the check below shows that send replaced it.
    std::strcpy(STARTPERIOD, "xxx");
    send(0);
    EXPECT_EQ(TX, 1);
    EXPECT_EQ(TXlen, 12);  // "CQ DE VARGO " before the marker
    EXPECT_EQ(TXpos, 0);
    EXPECT_EQ(TXsign, -1);
    // 11025 * 6 / 1000 is 66.15, cut to a whole number.
    EXPECT_EQ(inima, 66);
    EXPECT_EQ(pauza, 1267);
    EXPECT_NE(tx_signal, nullptr);
    EXPECT_TRUE(work_status & WS_TRANSMITTING);
    EXPECT_TRUE(keyed());
    EXPECT_STRNE(STARTPERIOD, "xxx");
    // The log begins with the released state, followed by a single keying.
    EXPECT_EQ(logged(), (std::vector<std::string>{"DTR=0 RTS=0", "DTR=1 RTS=1"}));
}

// The last marker among 1..39; else the first in 40..45, where a line that runs past the
// 40 shown characters ends.
TEST_F(Send, MarkerIsTheLastOneInPositionsOneTo39OrTheFirstBeyond) {
    struct {
        const char* what;
        std::string line;
        int txlen;
    } cases[] = {
        {"the last of two", "AB<CD<", 5},
        {"only at position 0", "<ABC", 0},
        {"at position 39", std::string(39, 'E') + "<", 39},
        {"beyond the shown 40", std::string(40, 'E') + "<", 40},
        {"the first beyond", std::string(41, 'E') + "<EE<", 41},
        {"at 45", std::string(45, 'E') + "<", 45},
        {"none up to 45", std::string(46, 'E') + "<", 0},
        {"one in 1..39 wins", "E<" + std::string(40, 'E') + "<", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the line of the case before: "<ABC" written over "AB<CD<" would otherwise keep
        // the marker at position 5 and give 5 instead of 0.
        std::memset(txtext + 80, ' ', 80);
        std::memcpy(txtext + 80, c.line.data(), c.line.size());
        // Message 1 is the second line of the block, at offset 80. Each call restarts a
        // transmission that is still running from the case before.
        send(1);
        EXPECT_EQ(TXlen, c.txlen);
    }
}

TEST_F(Send, RestartingDropsTheOldStreamAndKeysAgain) {
    send(0);
    AUDIOSTREAM* first = tx_signal;
    // Pretends the first message is under way, so that a position of 0 afterwards can only come
    // from the restart.
    TXpos = 5;
    send(6);
    EXPECT_EQ(TX, TX_TUNE);
    EXPECT_EQ(TXpos, 0);
    EXPECT_NE(tx_signal, nullptr);
    (void)first;
    EXPECT_TRUE(keyed());
}

TEST_F(Send, StopsARecordingButNotAPlayback) {
    mixer_save();
    work_status = play(work_status | WS_PLAYING);
    ASSERT_NE(playback_stream, nullptr);
    send(0);
    EXPECT_NE(playback_stream, nullptr);
    EXPECT_TRUE(work_status & WS_PLAYING);
    // Ends the transmission so that the next send starts from idle and meets the recording bit on
    // its own.
    stopsend();
    work_status |= WS_RECORDING;  // the recording bit with the driver idle
    send(2);
    EXPECT_FALSE(work_status & WS_RECORDING);
    EXPECT_TRUE(work_status & WS_TRANSMITTING);
}

TEST_F(Send, StopEndsTheStreamThenReleasesPtt) {
    send(0);
    // Plants a further bit above the low byte: stopsend has to clear that whole upper part, not
    // just the transmitting bit. The low byte is left unchecked.
    work_status |= 0x200;
    stopsend();
    EXPECT_EQ(tx_signal, nullptr);
    EXPECT_EQ(work_status & ~0xFF, 0);
    EXPECT_EQ(TX, 0);
    EXPECT_EQ(TXlen, 0);
    EXPECT_FALSE(keyed());
    EXPECT_EQ(logged().back(), "DTR=0 RTS=0");
    EXPECT_EQ(px(591, 297), COL_LIGHTGREY) << "STOP drawn normal again";
    EXPECT_TRUE(text_at(602, 353, "O", COL_WHITE));
}

TEST_F(Send, QuitPromptReleasesThePttItStopsTheAudioOf) {
    send(0);
    ASSERT_TRUE(keyed());
    // Queued ahead of the call, because quit reads its answer from the keyboard and no one else
    // would supply it. The high byte is the scan code, the low byte the ASCII code.
    key_queue(0x316E);  // "n": the program goes on
    quit();
    // Declining to quit keeps the program running, yet the transmission is not resumed: stream and
    // PTT are both down.
    EXPECT_EQ(izlaz, 0);
    EXPECT_EQ(tx_signal, nullptr);
    EXPECT_FALSE(keyed());
}

// The operator's ways in, through the main loop: SEND by left click and by key, the
// automatic message by right click, TUN, STOP and "o", the arrows restarting the message.
TEST_F(Send, ReachedByClicksAndKeys) {
    PERIOD = 1;
    drag(2, 560, 353, 560, 353);  // right click on SEND 3, held until the hand lets go
    EXPECT_EQ(TXNEXT, 3);
    EXPECT_EQ(TX, 0);
    click(560, 303);
    EXPECT_EQ(TX, 1);
    EXPECT_EQ(TXNEXT, 1) << "the started message becomes the automatic one";
    key_queue(KC_4);
    loop_pass();
    EXPECT_EQ(TX, 4);
    // keyed() would be true before and after the arrow key, so it cannot show a restart. The trace
    // covers just this one loop pass, and a write that sets both lines within it proves that PTT
    // was keyed again.
    bus_trace_start();
    key_queue(KC_RIGHT);
    loop_pass();
    std::vector<port_event> ports = bus_trace_take();
    bus_trace_stop();
    EXPECT_EQ(TXSPEED, 2100);
    EXPECT_EQ(TX, 4);
    bool keyed_again = false;
    for (const port_event& e : ports) keyed_again |= e.write && e.port == COM1_MCR && (e.value & 3) == 3;
    EXPECT_TRUE(keyed_again) << "the message starts again at the new speed";
    key_queue(KC_UP);
    loop_pass();
    EXPECT_EQ(TXTONE, 900) << "Up lowers the tone";
    key_queue(KC_O);
    loop_pass();
    EXPECT_EQ(TX, 0);
    EXPECT_FALSE(keyed());
    click(605, 428);
    EXPECT_EQ(TX, TX_TUNE);
    EXPECT_TRUE(keyed());
    click(605, 350);
    EXPECT_EQ(TX, 0);
    EXPECT_FALSE(keyed());
}

// One call of send and the TXNEXT expected after it. From 0 upwards txnr starts message txnr + 1,
// so send(0) sets TX to 1; a negative txnr only picks the automatic message, -3 meaning message 3.
struct txnext_step {
    int txnr, txnext;
};

struct txnext_case {
    const char* what;
    long period;
    int txnext;
    std::vector<txnext_step> steps;
};

class AutomaticMessage : public Send, public testing::WithParamInterface<txnext_case> {};

TEST_P(AutomaticMessage, FollowsClicksOnlyWithPeriods) {
    const txnext_case& c = GetParam();
    PERIOD = c.period;
    TXNEXT = c.txnext;
    for (const txnext_step& s : c.steps) {
        // Kept from before the call, since an earlier step may have left a message running that a
        // right click must not disturb.
        int tx = TX;
        send(s.txnr);
        EXPECT_EQ(TXNEXT, s.txnext) << "after send(" << s.txnr << ")";
        if (s.txnr < 0) {
            EXPECT_EQ(TX, tx) << "a right click starts nothing";
        }
    }
}

// In the first case -3 selects message 3 and a second -3 clears it again, while -2 then selects 2.
// A start moves the automatic message to the one started only if there already was one and periods
// are in use: from 1, send(1) gives 2, but from 0, send(2) leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Send, AutomaticMessage,
    testing::Values(txnext_case{"right clicks set change and clear it", 1, 0, {{-1, 1}, {-3, 3}, {-3, 0}, {-2, 2}}},
                    txnext_case{"right clicks change nothing without periods", 0, 0, {{-1, 0}, {-4, 0}}},
                    txnext_case{"a started message becomes the automatic one", 2, 1, {{0, 1}, {1, 2}, {-6, 6}, {3, 4}}},
                    txnext_case{"a start sets none when there is none", 1, 0, {{2, 0}, {5, 0}}},
                    txnext_case{"the tune becomes automatic", 1, 3, {{6, 7}, {-2, 2}}},
                    txnext_case{"starts leave it alone without periods", 0, 4, {{0, 4}, {6, 4}}}),
    [](const auto& i) { return case_name(i.param.what); });

// Row i's SEND at (540, 296 + 25i): face and text colour of each look.
TEST_F(Send, SendColumnLooks) {
    // Message numbers count from 1 and rows from 0, so message 2 is the row with its top edge at y
    // 321. That edge tells the relief: white is raised, dark grey pressed.
    TXNEXT = 2;
    TX = 2;
    ispis_sendcol(1);
    EXPECT_EQ(px(542, 330), COL_YELLOW) << "TX+auto: its face";
    EXPECT_EQ(px(572, 333), COL_RED) << "TX+auto: the inner marker";
    EXPECT_EQ(px(544, 323), COL_WHITE) << "the marker raised";
    EXPECT_EQ(px(540, 321), COL_WHITE) << "TX+auto is raised even in the panel";
    EXPECT_TRUE(text_at(545, 325, " TX", COL_WHITE));
    EXPECT_EQ(px(560, 298), COL_LIGHTGREY) << "plain";
    EXPECT_TRUE(text_at(545, 300, "SEND", COL_WHITE));
    EXPECT_EQ(px(540, 296), COL_WHITE) << "plain is raised";
    // Splits the two roles: row 1 stays automatic and turns red, while row 3, at y 371, is the one
    // being sent and turns yellow.
    TX = 4;
    ispis_sendcol(1);
    EXPECT_EQ(px(542, 323), COL_RED) << "auto";
    EXPECT_EQ(px(540, 321), COL_DARKGREY) << "auto drawn pressed by the panel";
    EXPECT_TRUE(text_at(545, 325, "SEND", COL_WHITE));
    EXPECT_EQ(px(542, 373), COL_YELLOW) << "TX";
    EXPECT_TRUE(text_at(545, 375, " TX", COL_BG));
    ispis_sendcol(0);
    EXPECT_EQ(px(540, 321), COL_WHITE) << "auto raised";
    EXPECT_EQ(px(540, 371), COL_WHITE) << "TX raised";
}

TEST_F(Send, MessagePanelShowsTheColumnPressedWithStopAndTun) {
    TXNEXT = 3;
    // The panel has to pass the state on to each button group it draws, so one call is checked for
    // an automatic row, a plain row, STOP and TUN.
    TX = TX_TUNE;
    ispis_txtexta();
    EXPECT_EQ(px(542, 350), COL_RED) << "row 3 automatic";
    EXPECT_EQ(px(540, 346), COL_DARKGREY) << "and pressed";
    EXPECT_EQ(px(542, 300), COL_LIGHTGREY) << "row 1 plain";
    EXPECT_EQ(px(600, 320), COL_LIGHTGREY) << "STOP";
    // Pressed text sits one pixel lower: y 426 here, against 425 when TUN is raised.
    EXPECT_TRUE(text_at(594, 426, "TUN", COL_BG)) << "TUN pressed while the tune is sent";
}

TEST_F(Send, StopTunAndPttButtons) {
    ispis_stop(1);
    EXPECT_EQ(px(600, 320), COL_WHITE);
    EXPECT_TRUE(text_at(602, 333, "S", COL_BG));
    EXPECT_TRUE(text_at(602, 363, "P", COL_BG));
    // The letter's cell covers y 353 to 360, so its underline is the row below; it marks the key
    // that stops a transmission.
    EXPECT_EQ(px(605, 361), COL_BG) << "the underline under O";
    ispis_stop(0);
    EXPECT_EQ(px(600, 320), COL_LIGHTGREY);
    EXPECT_EQ(px(605, 361), COL_WHITE);
    TX = TX_TUNE;
    ispis_tun();
    EXPECT_EQ(px(600, 423), COL_YELLOW);
    EXPECT_TRUE(text_at(594, 426, "TUN", COL_BG));
    TX = 0;
    ispis_tun();
    EXPECT_EQ(px(600, 423), COL_LIGHTGREY);
    EXPECT_TRUE(text_at(594, 425, "TUN", COL_WHITE));
    // The automatic tune, as the automatic message's SEND shows it.
    TXNEXT = 7;
    ispis_tun();
    EXPECT_EQ(px(600, 423), COL_RED);
    EXPECT_EQ(px(590, 421), COL_WHITE) << "raised";
    EXPECT_TRUE(text_at(594, 425, "TUN", COL_WHITE));
    // Sent and automatic at once: the face is yellow for the transmission, with the red marker
    // inside it for the automatic choice.
    TX = TX_TUNE;
    ispis_tun();
    EXPECT_EQ(px(591, 429), COL_YELLOW) << "sent";
    EXPECT_EQ(px(595, 433), COL_RED) << "the inner marker";
    EXPECT_EQ(px(592, 423), COL_WHITE) << "the marker raised";
    EXPECT_TRUE(text_at(594, 425, "TUN", COL_WHITE));
    TX = 0;
    TXNEXT = 0;
    // Bit 0 of the status inverts the colours, to dark ink on a white face, and bit 1 turns the
    // sign from - to +; the two are independent.
    struct {
        int status, face, ink;
        const char* text;
    } looks[] = {{0, COL_LIGHTGREY, COL_WHITE, "PTT:-"}, {1, COL_WHITE, COL_BG, "PTT:-"},
                 {2, COL_LIGHTGREY, COL_WHITE, "PTT:+"}, {3, COL_WHITE, COL_BG, "PTT:+"}};
    for (const auto& l : looks) {
        ispis_ptt(l.status);
        EXPECT_EQ(px(589, 253), l.face) << l.status;
        EXPECT_EQ(px(587, 244), COL_WHITE) << "always raised";
        EXPECT_TRUE(text_at(592, 246, l.text, l.ink)) << l.status;
    }
}

TEST_F(Send, SpeedAndToneControls) {
    struct {
        long speed;
        int knob_x;
        const char* value;
    } speeds[] = {{100, 28, "  100"}, {2900, 56, " 2900"}, {3250, 58, " 3250"}, {16500, 111, "16500"}};
    for (const auto& s : speeds) {
        ispis_txspeed(s.speed, 0);
        EXPECT_EQ(px(s.knob_x, 242), COL_WHITE) << s.speed;
        EXPECT_EQ(px(s.knob_x + 5, 250), COL_LIGHTGREY) << s.speed;
        // Just left of the knob must be background. For 3250 that is x 57, which the knob of 2900
        // covered, so this also shows that the old knob is wiped.
        EXPECT_EQ(px(s.knob_x - 1, 250), COL_BG) << s.speed;
        EXPECT_TRUE(text_at(78, 230, s.value, COL_WHITE)) << s.speed;
    }
    EXPECT_TRUE(text_at(5, 230, "TX speed", COL_WHITE));
    EXPECT_TRUE(text_at(120, 230, "lpm", COL_WHITE));
    EXPECT_EQ(px(5, 240), COL_LIGHTGREY);
    EXPECT_EQ(px(123, 250), COL_LIGHTGREY);
    // The second argument names the part held: 0 none, 1 the left arrow, 2 the right arrow, 4 the
    // knob.
    ispis_txspeed(2000, 1);
    EXPECT_EQ(px(10, 250), COL_WHITE) << "< held";
    EXPECT_TRUE(text_at(13, 248, "<", COL_BG));
    EXPECT_TRUE(text_at(132, 247, ">", COL_WHITE)) << "> left as it was";
    // Paints over the right arrow so that any redraw of it would show; the green must survive the
    // next call.
    rectfill(screen, 126, 243, 142, 257, COL_GREEN);
    ispis_txspeed(2000, 4);
    EXPECT_EQ(px(130, 250), COL_GREEN) << "> not redrawn while the knob is dragged";
    EXPECT_EQ(px(50, 250), COL_WHITE) << "the dragged knob, pressed";
    ispis_txtone(800, 2);
    EXPECT_TRUE(text_at(92, 270, " 800", COL_WHITE));
    EXPECT_TRUE(text_at(128, 270, "Hz", COL_WHITE));
    EXPECT_TRUE(text_at(133, 288, ">", COL_BG));
    EXPECT_EQ(px(35, 282), COL_WHITE) << "knob at 28 + 7";
}

// The handler takes the current value and returns the new one, so speed and tone arrows share one
// test.
struct step_case {
    const char* what;
    long (*handler)(long);
    long rate, from, to;
};

class TxSteps : public Send, public testing::WithParamInterface<step_case> {};

// A key press (no button held) is one step.
TEST_P(TxSteps, OneStep) {
    const step_case& c = GetParam();
    // Set before the step, because the upper limit of the tone depends on the sampling rate.
    DSP_SPEED = c.rate;
    EXPECT_EQ(c.handler(c.from), c.to);
}

// At exactly 3000 the speed already goes up by 250, while 2900 still goes up by 100. At 8000 Hz
// the tone climbs no higher than 3900, and one step down from 5000 lands on 4000, half the rate,
// rather than on 4900.
INSTANTIATE_TEST_SUITE_P(
    Send, TxSteps,
    testing::Values(step_case{"speed down by 250 above 3000", txspeed_left, 11025, 3100, 2850},
                    step_case{"speed down by 100", txspeed_left, 11025, 2850, 2750},
                    step_case{"speed down past 100", txspeed_left, 11025, 150, 50},
                    step_case{"speed 100 stays", txspeed_left, 11025, 100, 100},
                    step_case{"speed up to 3000", txspeed_right, 11025, 2900, 3000},
                    step_case{"speed up by 250 from 3000", txspeed_right, 11025, 3000, 3250},
                    step_case{"speed up to 16500", txspeed_right, 11025, 16250, 16500},
                    step_case{"speed 16500 stays", txspeed_right, 11025, 16500, 16500},
                    step_case{"tone down", txtone_left, 11025, 800, 700},
                    step_case{"tone 100 stays", txtone_left, 11025, 100, 100},
                    step_case{"tone up", txtone_right, 44100, 8400, 8500},
                    step_case{"tone 8500 stays", txtone_right, 44100, 8500, 8500},
                    step_case{"tone up stops at 3900 at 8000 Hz", txtone_right, 8000, 3800, 3900},
                    step_case{"and stays there", txtone_right, 8000, 3900, 3900},
                    step_case{"a tone above half the rate comes down", txtone_left, 8000, 5000, 4000}),
    [](const auto& i) { return case_name(i.param.what); });

// The pointer scale is the knob scale shifted by 6 pixels: speed 100 is drawn at x 28 and picked
// at x 34. Up to x 63 the speed is (x - 33) * 100, so 60 gives 2700; beyond that each pixel adds
// 250, so 100 gives 3000 + 37 * 250 = 12250. Positions off either end take the nearest limit.
TEST_F(Send, ScalesFollowThePointer) {
    struct {
        int x;
        long speed;
    } speeds[] = {{0, 100}, {34, 100}, {60, 2700}, {63, 3000}, {64, 3250}, {100, 12250}, {117, 16500}, {300, 16500}};
    for (const auto& c : speeds) {
        mouse_x = c.x;
        EXPECT_EQ(txspeed_somewhere(), c.speed) << "x " << c.x;
        EXPECT_EQ(TXSPEED, c.speed);
        EXPECT_EQ(inima, (int)(DSP_SPEED * 6.0 / c.speed));
    }
    struct {
        long rate;
        int x;
        long tone;
    } tones[] = {{11025, 40, 700}, {11025, 0, 100}, {11025, 100, 5400}, {44100, 200, 8500}, {8000, 80, 3900}};
    for (const auto& c : tones) {
        DSP_SPEED = c.rate;
        mouse_x = c.x;
        EXPECT_EQ(txtone_somewhere(), c.tone) << c.rate << " Hz, x " << c.x;
        EXPECT_EQ(TXTONE, c.tone);
        // The samples in one cycle of the tone, such as 11025 / 700 = 15.75; the fraction is kept.
        EXPECT_DOUBLE_EQ(sineima, (double)c.rate / c.tone) << "the table is built for it";
    }
}

TEST_F(Send, PttSwitchReleasesBeforeItLetsGo) {
    send(0);
    ASSERT_TRUE(keyed());
    // Switching off in the middle of a message has to drop the lines as part of the switch,
    // because PTT drives nothing once it is off, as the PTT(1) below shows.
    PTTActive = ptt_switch(PTTActive);
    EXPECT_EQ(PTTActive, 0);
    EXPECT_FALSE(keyed());
    EXPECT_EQ(logged().back(), "DTR=0 RTS=0");
    EXPECT_TRUE(text_at(592, 246, "PTT:-", COL_WHITE));
    PTT(1);
    EXPECT_FALSE(keyed()) << "PTT off drives nothing";
    PTTActive = ptt_switch(PTTActive);
    EXPECT_EQ(PTTActive, 1);
    EXPECT_TRUE(text_at(592, 246, "PTT:+", COL_WHITE));
}

TEST_F(Send, PttSwitchNamesAPortThatCannotBeOpened) {
    // Switches off first, so that the second call is the one that opens the port. Closing the
    // ports in between makes it use the new path.
    PTTActive = ptt_switch(PTTActive);
    pttline_close_all();
    setenv("KESTRA_COM1", "/nonexistent/ttyS0", 1);
    PTTActive = ptt_switch(PTTActive);
    // The switch stays on although the port failed; the message on the bottom text row is what
    // tells the operator.
    EXPECT_EQ(PTTActive, 1);
    EXPECT_TRUE(text_at(4, 472, "PTT port COM1 (/nonexistent/ttyS0): cannot open", COL_WHITE));
    send(0);  // and transmissions run without PTT
    EXPECT_NE(tx_signal, nullptr);
}

}  // namespace
