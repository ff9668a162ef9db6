// Keys: Allegro's key numbers and modifiers to PC keyboard-buffer codes, the
// callback and the queue through Allegro's real key buffer, the text-mode key wait.
#include "platform/keys.h"
#include "tests/headless_allegro.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "platform/signals.h"

namespace {

const int SHIFT = KB_SHIFT_FLAG, CTRL = KB_CTRL_FLAG, ALT = KB_ALT_FLAG;
const int CAPS = KB_CAPSLOCK_FLAG, NUM = KB_NUMLOCK_FLAG;

// readkey()'s value for a press: Allegro's key number and the character it gives
int ak(int allegro, int ch = 0) { return allegro << 8 | ch; }

// One press and the code it must give. The code has the PC scan code in its high byte and the
// character in its low byte: 0x1372 is scan code 0x13 with 'r' (0x72). Keys without a character
// have some other low byte, and 0 means that the press puts nothing in the buffer.
struct key_case {
    const char* what;
    int allegro_key;
    int shifts;
    int code;
};

// The program's key table, and what the keys around it must give instead.
const key_case key_table_cases[] = {
    {"Alt+X", ak(KEY_X, 'x'), ALT, 0x2D00},
    {"F1", ak(KEY_F1), 0, 0x3B03},
    {"F2", ak(KEY_F2), 0, 0x3C03},
    {"F3", ak(KEY_F3), 0, 0x3D03},
    {"F4", ak(KEY_F4), 0, 0x3E03},
    {"F5", ak(KEY_F5), 0, 0x3F08},
    {"F6", ak(KEY_F6), 0, 0x4003},
    {"F7", ak(KEY_F7), 0, 0x4103},
    {"F8", ak(KEY_F8), 0, 0x4203},
    {"F9", ak(KEY_F9), 0, 0x4303},
    {"F10", ak(KEY_F10), 0, 0x4403},
    {"Space", ak(KEY_SPACE, ' '), 0, 0x3920},
    {"Enter", ak(KEY_ENTER, 13), 0, 0x1C0D},
    {"r", ak(KEY_R, 'r'), 0, 0x1372},
    {"p", ak(KEY_P, 'p'), 0, 0x1970},
    {"Esc", ak(KEY_ESC, 27), 0, 0x011B},
    {"s", ak(KEY_S, 's'), 0, 0x1F73},
    {"i", ak(KEY_I, 'i'), 0, 0x1769},
    {"m", ak(KEY_M, 'm'), 0, 0x326D},
    {"t", ak(KEY_T, 't'), 0, 0x1474},
    {"e", ak(KEY_E, 'e'), 0, 0x1265},
    {"g", ak(KEY_G, 'g'), 0, 0x2267},
    {"o", ak(KEY_O, 'o'), 0, 0x186F},
    {"1", ak(KEY_1, '1'), 0, 0x0231},
    {"2", ak(KEY_2, '2'), 0, 0x0332},
    {"3", ak(KEY_3, '3'), 0, 0x0433},
    {"4", ak(KEY_4, '4'), 0, 0x0534},
    {"5", ak(KEY_5, '5'), 0, 0x0635},
    {"6", ak(KEY_6, '6'), 0, 0x0736},
    {"Shift+1 !", ak(KEY_1, '!'), SHIFT, 0x0221},
    {"Shift+2 @", ak(KEY_2, '@'), SHIFT, 0x0340},
    {"Shift+3 #", ak(KEY_3, '#'), SHIFT, 0x0423},
    {"Shift+4 $", ak(KEY_4, '$'), SHIFT, 0x0524},
    {"Shift+5 %", ak(KEY_5, '%'), SHIFT, 0x0625},
    {"Shift+6 ^", ak(KEY_6, '^'), SHIFT, 0x075E},
    {"Alt+,", ak(KEY_COMMA, ','), ALT, 0x3300},
    {"Alt+.", ak(KEY_STOP, '.'), ALT, 0x3400},
    {"[", ak(KEY_OPENBRACE, '['), 0, 0x1A5B},
    {"]", ak(KEY_CLOSEBRACE, ']'), 0, 0x1B5D},
    {"\\", ak(KEY_BACKSLASH, '\\'), 0, 0x2B5C},
    {"Backspace", ak(KEY_BACKSPACE, 8), 0, 0x0E08},
    {"{", ak(KEY_OPENBRACE, '{'), SHIFT, 0x1A7B},
    {"}", ak(KEY_CLOSEBRACE, '}'), SHIFT, 0x1B7D},
    {"|", ak(KEY_BACKSLASH, '|'), SHIFT, 0x2B7C},
    {"Left", ak(KEY_LEFT), 0, 0x4B00},
    {"Right", ak(KEY_RIGHT), 0, 0x4D00},
    {"Up", ak(KEY_UP), 0, 0x4800},
    {"Down", ak(KEY_DOWN), 0, 0x5000},
    {"Alt+S", ak(KEY_S, 's'), ALT, 0x1F00},
    {"Alt+L", ak(KEY_L, 'l'), ALT, 0x2600},
    {"Delete", ak(KEY_DEL, 127), 0, 0x5300},
    {"v", ak(KEY_V, 'v'), 0, 0x2F76},
    {"keypad -", ak(KEY_MINUS_PAD, '-'), 0, 0x4A2D},
    {"Ctrl+Insert", ak(KEY_INSERT), CTRL, 0x5202},
    {"y (QUIT prompt)", ak(KEY_Y, 'y'), 0, 0x1579},
};

// Near misses of the command codes, which differ in one byte or the other. Shift+R (0x1352) shares
// its scan code with r (0x1372), while the main-row minus (0x0C2D) shares its character with the
// keypad minus (0x4A2D). A translation that dropped either byte would mix them up.
const key_case must_not_match_cases[] = {
    {"Shift+R", ak(KEY_R, 'R'), SHIFT, 0x1352},
    {"Caps Lock r", ak(KEY_R, 'R'), CAPS, 0x1352},
    {"Shift+Y", ak(KEY_Y, 'Y'), SHIFT, 0x1559},
    {"Caps Lock y", ak(KEY_Y, 'Y'), CAPS, 0x1559},
    {"main-row minus", ak(KEY_MINUS, '-'), 0, 0x0C2D},
    {"keypad Enter", ak(KEY_ENTER_PAD, 13), 0, 0xE00D},
    {"Alt+1", ak(KEY_1, '1'), ALT, 0x7800},
    {"Alt+2", ak(KEY_2, '2'), ALT, 0x7900},
    {"Alt+3", ak(KEY_3, '3'), ALT, 0x7A00},
    {"Alt+4", ak(KEY_4, '4'), ALT, 0x7B00},
    {"Alt+5", ak(KEY_5, '5'), ALT, 0x7C00},
    {"Alt+6", ak(KEY_6, '6'), ALT, 0x7D00},
    {"Shift+F1", ak(KEY_F1), SHIFT, 0x5400},
    {"Ctrl+F1", ak(KEY_F1), CTRL, 0x5E00},
    {"Alt+F9", ak(KEY_F9), ALT, 0x7000},
    {"Insert", ak(KEY_INSERT), 0, 0x5200},
    {"keypad 1 with Num Lock", ak(KEY_1_PAD, '1'), NUM, 0x4F31},
};

// These cases fix how modifiers combine: Caps Lock and Shift cancel out for letters, Alt beats
// Ctrl, and Shift undoes Num Lock. Keypad 7, for example, gives 0x4700 plain, 0x4737 with Num Lock
// and 0x4700 again with Num Lock and Shift.
const key_case other_cases[] = {
    {"Caps Lock and Shift give the small letter", ak(KEY_R, 'r'), CAPS | SHIFT, 0x1372},
    {"Caps Lock leaves digits", ak(KEY_1, '1'), CAPS, 0x0231},
    {"Ctrl+A", ak(KEY_A, 1), CTRL, 0x1E01},
    {"Ctrl+Z", ak(KEY_Z, 26), CTRL, 0x2C1A},
    {"Alt wins over Ctrl", ak(KEY_X, 'x'), CTRL | ALT, 0x2D00},
    {"Ctrl+2 is NUL", ak(KEY_2), CTRL, 0x0300},
    {"Ctrl+[ is ESC", ak(KEY_OPENBRACE), CTRL, 0x1A1B},
    {"Ctrl+Enter", ak(KEY_ENTER, 10), CTRL, 0x1C0A},
    {"Alt+Esc", ak(KEY_ESC), ALT, 0x0100},
    {"Shift+Tab", ak(KEY_TAB), SHIFT, 0x0F00},
    {"` and ~", ak(KEY_TILDE, '~'), SHIFT, 0x297E},
    {"Shift+'", ak(KEY_QUOTE, '"'), SHIFT, 0x2822},
    {"Shift+/", ak(KEY_SLASH, '?'), SHIFT, 0x353F},
    {"F11", ak(KEY_F11), 0, 0x8500},
    {"Shift+F12", ak(KEY_F12), SHIFT, 0x8800},
    {"Alt+F12", ak(KEY_F12), ALT, 0x8C00},
    {"Ctrl+Left", ak(KEY_LEFT), CTRL, 0x7300},
    {"Alt+Delete", ak(KEY_DEL), ALT, 0xA300},
    {"Home", ak(KEY_HOME), 0, 0x4700},
    {"keypad 7 without Num Lock is Home", ak(KEY_7_PAD), 0, 0x4700},
    {"keypad 7 with Num Lock", ak(KEY_7_PAD, '7'), NUM, 0x4737},
    {"Shift undoes Num Lock", ak(KEY_7_PAD), NUM | SHIFT, 0x4700},
    {"keypad . without Num Lock is Delete", ak(KEY_DEL_PAD), 0, 0x5300},
    {"keypad 0 with Ctrl is Ctrl+Insert", ak(KEY_0_PAD), CTRL, 0x5202},
    {"keypad /", ak(KEY_SLASH_PAD, '/'), 0, 0xE02F},
    {"keypad + with Shift", ak(KEY_PLUS_PAD, '+'), SHIFT, 0x4E2B},
    {"Ctrl+1: the BIOS drops it", ak(KEY_1), CTRL, 0},
    {"Alt+keypad digit composes, no code", ak(KEY_5_PAD), ALT, 0},
    {"Print Screen has no buffer code", ak(KEY_PRTSCR), 0, 0},
    {"Shift alone", ak(KEY_LSHIFT), SHIFT, 0},
};

// EXPECT lets the loop go on after a mismatch, so one run reports every wrong entry. The expected
// code is added in hex because the assertion itself prints integers in decimal.
void expect_cases(const key_case* cases, size_t n) {
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(key_translate(cases[i].allegro_key, cases[i].shifts), cases[i].code)
            << cases[i].what << std::hex << ": expected 0x" << cases[i].code;
}

TEST(KeyTranslate, GivesTheKeyTableCodes) {
    expect_cases(key_table_cases, std::size(key_table_cases));
}

TEST(KeyTranslate, GivesTheBiosCodesForTheKeysTheTableMustNotMatch) {
    expect_cases(must_not_match_cases, std::size(must_not_match_cases));
}

TEST(KeyTranslate, FollowsTheBiosForTheRestOfTheKeyboard) {
    expect_cases(other_cases, std::size(other_cases));
}

// The command codes are taken from key_table_cases, so an entry added there is covered here as
// well. A press that gives no code passes too, since its 0 is not in the set.
TEST(KeyTranslate, ModifiedLettersDigitsAndFunctionKeysNeverGiveACommandCode) {
    std::set<int> commands;
    for (const key_case& c : key_table_cases) commands.insert(c.code);
    // Alt is left out because Alt+X, Alt+S and Alt+L are commands themselves. Caps Lock with Shift
    // is left out because it gives the small letter again, as in 0x1372 for r.
    const int letter_mods[] = {SHIFT, CAPS, CTRL, CTRL | SHIFT};
    for (int k = KEY_A; k <= KEY_Z; k++)
        for (int mods : letter_mods)
            EXPECT_EQ(commands.count(key_translate(ak(k), mods)), 0u) << "letter " << k << " mods " << mods;
    // Shift alone is left out because Shift+1 to Shift+6 are commands, and Caps Lock alone because
    // it leaves digits as they are: 1 stays 0x0231.
    const int other_mods[] = {CTRL, ALT, CAPS | ALT};
    for (int k = KEY_0; k <= KEY_9; k++)
        for (int mods : other_mods)
            EXPECT_EQ(commands.count(key_translate(ak(k), mods)), 0u) << "digit " << k << " mods " << mods;
    // Only modified presses are tried, as plain F1 to F10 are commands.
    const int fkey_mods[] = {SHIFT, CTRL, ALT};
    for (int k = KEY_F1; k <= KEY_F12; k++)
        for (int mods : fkey_mods)
            EXPECT_EQ(commands.count(key_translate(ak(k), mods)), 0u) << "F-key " << k << " mods " << mods;
    // Enter and the keypad minus are commands, so their twins on the other part of the keyboard
    // must stay distinct under these modifiers too.
    const int all_mods[] = {0, SHIFT, CTRL, ALT, NUM};
    for (int mods : all_mods) {
        EXPECT_EQ(commands.count(key_translate(ak(KEY_ENTER_PAD), mods)), 0u) << "keypad Enter " << mods;
        EXPECT_EQ(commands.count(key_translate(ak(KEY_MINUS), mods)), 0u) << "main-row minus " << mods;
    }
}

// Every letter row against the PC layout: QWERTY rows start at scan codes 0x10, 0x1E, 0x2C.
TEST(KeyTranslate, LettersFollowThePcScanCodesWithEveryModifier) {
    // The letters stand in the order of their scan codes, so the index in a row is the offset from
    // that row's first code. For w, row 0 and index 1 give 0x11, hence 0x1177 plain, 0x1157 with
    // Shift or Caps Lock, 0x1117 with Ctrl and 0x1100 with Alt.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int first_scan[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; r++) {
        for (int i = 0; rows[r][i]; i++) {
            const char c = rows[r][i];
            // Allegro numbers its letter keys alphabetically from KEY_A. No character is passed
            // along, so the low byte of the result must come from the key number and the
            // modifiers.
            const int k = ak(KEY_A + (c - 'a'));
            const int scan = (first_scan[r] + i) << 8;
            EXPECT_EQ(key_translate(k, 0), scan | c) << c;
            EXPECT_EQ(key_translate(k, SHIFT), scan | (c - 'a' + 'A')) << c;
            EXPECT_EQ(key_translate(k, CAPS), scan | (c - 'a' + 'A')) << c;
            EXPECT_EQ(key_translate(k, CTRL), scan | (c - 'a' + 1)) << c;
            EXPECT_EQ(key_translate(k, ALT), scan) << c;
        }
    }
}

TEST(KeyTranslate, ModifiedFunctionKeysUseTheBiosScanCodes) {
    // Stops at F10 because F11 and F12 do not continue these runs: Shift+F12 is 0x8800. Within a
    // run the key's offset is added to the first scan code, so Alt+F9 is 0x68 + 8 = 0x70, which
    // gives 0x7000.
    for (int i = 0; i < 10; i++) {
        const int k = ak(KEY_F1 + i);
        EXPECT_EQ(key_translate(k, SHIFT), (0x54 + i) << 8) << "F" << i + 1;
        EXPECT_EQ(key_translate(k, CTRL), (0x5E + i) << 8) << "F" << i + 1;
        EXPECT_EQ(key_translate(k, ALT), (0x68 + i) << 8) << "F" << i + 1;
    }
}

// Presses are handed to Allegro with _handle_key_press() after setting _key_shifts,
// as its input drivers do; headless, the keyboard itself reads no device.
struct KeyBuffer : ::testing::Test {
    // Allegro must be running before the key handling is installed. It is started once per process
    // while keys_install() runs for each test, and the buffer is emptied so that no key left by an
    // earlier test is read.
    void SetUp() override {
        start_headless_allegro();
        keys_install();
        clear_keybuf();
    }
    // Both are Allegro globals that outlive the fixture. Left as they are, a later test in this
    // process would inherit the callback and the modifiers of the last press.
    void TearDown() override {
        keyboard_callback = nullptr;
        _key_shifts = 0;
    }

    // The modifiers are set first because the translation happens during the press.
    // _handle_key_press() takes the character before the key number, the reverse of the order
    // here.
    static void press(int allegro, int ch, int shifts) {
        _key_shifts = shifts;
        _handle_key_press(ch, allegro);
    }
    // readkey() waits when the buffer is empty, and headless no key would ever arrive, so
    // keypressed() is asked first. -1 stands for an empty buffer and cannot be mistaken for a
    // 16-bit code.
    static int next_key() { return keypressed() ? readkey() : -1; }
};

// All presses are made before the first read, when _key_shifts already holds Ctrl from the last
// one. The codes come out right only if each was translated at its press and not when it was read.
TEST_F(KeyBuffer, TranslatesEachPressWithTheModifiersHeldAtThatPress) {
    press(KEY_R, 'r', 0);
    press(KEY_R, 'R', SHIFT);
    press(KEY_R, 'R', CAPS);
    press(KEY_R, 'r', 0);  // Caps Lock just switched off
    press(KEY_X, 'x', ALT);
    press(KEY_F5, 0, 0);
    press(KEY_1, 0, CTRL);  // no PC code: dropped
    EXPECT_EQ(next_key(), 0x1372);
    EXPECT_EQ(next_key(), 0x1352);
    EXPECT_EQ(next_key(), 0x1352);
    EXPECT_EQ(next_key(), 0x1372);
    EXPECT_EQ(next_key(), 0x2D00);
    EXPECT_EQ(next_key(), 0x3F08);
    // Nothing follows the sixth code, so the Ctrl+1 press left no entry at all, not even a 0.
    EXPECT_EQ(next_key(), -1);
}

TEST_F(KeyBuffer, QueuedCodesPassUntranslatedAndLaterPressesAreTranslatedAgain) {
    // Translated once more, 0x1372 would become KEY_S (0x13) = 0x1F73, and 0x2D00
    // KEY_8_PAD (0x2D) = 0x4800.
    key_queue(0x1372);
    key_queue(0x2D00);
    key_queue(0x4303);
    // A real press after queued codes shows that letting those through does not leave the
    // translation switched off.
    press(KEY_R, 'r', 0);
    EXPECT_EQ(next_key(), 0x1372);
    EXPECT_EQ(next_key(), 0x2D00);
    EXPECT_EQ(next_key(), 0x4303);
    EXPECT_EQ(next_key(), 0x1372);
    EXPECT_EQ(next_key(), -1);
}

// Standard input replaced for one test and put back afterwards.
struct TextKeyWait : ::testing::Test {
    // A duplicate keeps the original input open while a test puts a pipe or terminal on descriptor
    // 0. TearDown copies it back and then closes the duplicate, so no descriptor leaks.
    int saved_stdin = -1;
    void SetUp() override { saved_stdin = dup(STDIN_FILENO); }
    void TearDown() override {
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
    }
    // The zero timeout makes poll() return at once, so this asks what is waiting now and never
    // blocks.
    static bool readable(int fd) {
        pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
};

TEST_F(TextKeyWait, ReadsExactlyOneByteFromAPipe) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "ab", 2), 2);
    // With the write end closed, a wait that took both bytes would make the read() below return 0
    // at once instead of hanging the test.
    close(p[1]);
    dup2(p[0], STDIN_FILENO);
    text_key_wait();
    char rest[4];
    // Four bytes are asked for but one must come: 'a' went to the wait, and 'b' is still in the
    // pipe and not lost in some input buffer.
    EXPECT_EQ(read(STDIN_FILENO, rest, sizeof rest), 1);
    EXPECT_EQ(rest[0], 'b');
    close(p[0]);
}

TEST_F(TextKeyWait, TakesAKeyFromATerminalWithoutEchoAndRestoresItsMode) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    dup2(slave, STDIN_FILENO);
    termios before;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
    // The terminal has to start in line mode, or the test would not show that the wait switches it
    // off.
    ASSERT_TRUE(before.c_lflag & ICANON);
    std::atomic<bool> done{false}, line_end_needed{false};
    // The typing needs its own thread because text_key_wait() blocks this one. The 50 ms pause
    // gives the wait time to start and change the terminal's mode. If it has not ended after about
    // 200 * 10 ms = 2 s, the line end releases it, so that the test fails instead of hanging.
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(master, "\033[A", 3), 3);  // the Up arrow, typed while the wait runs
        // a line end would end a wait left in line mode; it is typed only then
        for (int i = 0; i < 200 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            line_end_needed = true;
            EXPECT_EQ(write(master, "\n", 1), 1);
        }
    });
    text_key_wait();
    // Must be set before the join: otherwise the typist would sit out its two seconds, type the
    // line end and set line_end_needed although the wait had ended.
    done = true;
    typist.join();
    termios after;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
    EXPECT_FALSE(line_end_needed) << "the wait stayed in line mode";
    // c_lflag holds the line mode and echo bits, which a key wait has to change and put back.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // The arrow arrives as three bytes but counts as one key, so the wait has to take all of them.
    // Bytes left over would look like further key presses to the next reader.
    EXPECT_FALSE(readable(STDIN_FILENO)) << "the rest of the arrow's sequence was left behind";
    // A terminal's echo comes out at the master side, so anything readable there is an echoed key.
    EXPECT_FALSE(readable(master)) << "the key was echoed";
    close(master);
    close(slave);
}

// In a child process each, so that a wait that does not end dies of SIGALRM and fails.
TEST(TextKeyWaitDeathTest, EndOfInputCountsAsAKey) {
    // Closing the write end of an empty pipe makes a read return 0 immediately, which the wait
    // must accept as a key. The child exits with 0 only if the wait returns; 2 means that the pipe
    // could not be made.
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) std::_Exit(2);
            close(p[1]);
            dup2(p[0], STDIN_FILENO);
            alarm(5);
            text_key_wait();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The write end stays open here, so end of input cannot finish the wait and only the signal can.
// Exit code 0 also requires signal_caught() to report SIGTERM; a wait that returned for another
// reason gives 1.
TEST(TextKeyWaitDeathTest, EndsWhenAStopSignalIsCaught) {
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) std::_Exit(2);
            dup2(p[0], STDIN_FILENO);  // open and empty: no key ever comes
            signals_install();
            alarm(5);
            std::thread([] {
                // The signal is held back so that the wait is likely to be blocked already when it
                // comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // getpid() is called in the child, so the signal goes to that process and not to
                // the test runner.
                kill(getpid(), SIGTERM);
            }).detach();
            text_key_wait();
            std::_Exit(signal_caught() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
