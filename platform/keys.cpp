#include "platform/keys.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

// One key of the PC keyboard: the codes the BIOS puts into its buffer for the key
// alone and with Shift, Ctrl or Alt (0: the BIOS drops that combination). `lock`
// is the lock key that swaps the plain and shifted codes (Caps Lock for letters,
// Num Lock for the keypad digits). Departures from the BIOS that the program's key
// table depends on: F1..F4 and F6..F10 alone carry the character 3 and F5 the
// character 8, as the DOS library's keyboard table had them, and Ctrl+Insert is 0x5202.
struct pc_key {
    int allegro;  // KEY_* number
    int lock;     // KB_*LOCK_FLAG, or 0
    int plain, shift, ctrl, alt;
};

const int CAPS = KB_CAPSLOCK_FLAG;
const int NUM = KB_NUMLOCK_FLAG;

static const pc_key pc_keys[] = {
    {KEY_A, CAPS, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {KEY_B, CAPS, 0x3062, 0x3042, 0x3002, 0x3000},
    {KEY_C, CAPS, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {KEY_D, CAPS, 0x2064, 0x2044, 0x2004, 0x2000},
    {KEY_E, CAPS, 0x1265, 0x1245, 0x1205, 0x1200},
    {KEY_F, CAPS, 0x2166, 0x2146, 0x2106, 0x2100},
    {KEY_G, CAPS, 0x2267, 0x2247, 0x2207, 0x2200},
    {KEY_H, CAPS, 0x2368, 0x2348, 0x2308, 0x2300},
    {KEY_I, CAPS, 0x1769, 0x1749, 0x1709, 0x1700},
    {KEY_J, CAPS, 0x246A, 0x244A, 0x240A, 0x2400},
    {KEY_K, CAPS, 0x256B, 0x254B, 0x250B, 0x2500},
    {KEY_L, CAPS, 0x266C, 0x264C, 0x260C, 0x2600},
    {KEY_M, CAPS, 0x326D, 0x324D, 0x320D, 0x3200},
    {KEY_N, CAPS, 0x316E, 0x314E, 0x310E, 0x3100},
    {KEY_O, CAPS, 0x186F, 0x184F, 0x180F, 0x1800},
    {KEY_P, CAPS, 0x1970, 0x1950, 0x1910, 0x1900},
    {KEY_Q, CAPS, 0x1071, 0x1051, 0x1011, 0x1000},
    {KEY_R, CAPS, 0x1372, 0x1352, 0x1312, 0x1300},
    {KEY_S, CAPS, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {KEY_T, CAPS, 0x1474, 0x1454, 0x1414, 0x1400},
    {KEY_U, CAPS, 0x1675, 0x1655, 0x1615, 0x1600},
    {KEY_V, CAPS, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {KEY_W, CAPS, 0x1177, 0x1157, 0x1117, 0x1100},
    {KEY_X, CAPS, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {KEY_Y, CAPS, 0x1579, 0x1559, 0x1519, 0x1500},
    {KEY_Z, CAPS, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},

    // main row: US layout, Alt gives the BIOS's own scan codes 0x78..0x83
    {KEY_1, 0, 0x0231, 0x0221, 0, 0x7800},
    {KEY_2, 0, 0x0332, 0x0340, 0x0300, 0x7900},
    {KEY_3, 0, 0x0433, 0x0423, 0, 0x7A00},
    {KEY_4, 0, 0x0534, 0x0524, 0, 0x7B00},
    {KEY_5, 0, 0x0635, 0x0625, 0, 0x7C00},
    {KEY_6, 0, 0x0736, 0x075E, 0x071E, 0x7D00},
    {KEY_7, 0, 0x0837, 0x0826, 0, 0x7E00},
    {KEY_8, 0, 0x0938, 0x092A, 0, 0x7F00},
    {KEY_9, 0, 0x0A39, 0x0A28, 0, 0x8000},
    {KEY_0, 0, 0x0B30, 0x0B29, 0, 0x8100},
    {KEY_MINUS, 0, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {KEY_EQUALS, 0, 0x0D3D, 0x0D2B, 0, 0x8300},

    {KEY_F1, 0, 0x3B03, 0x5400, 0x5E00, 0x6800},
    {KEY_F2, 0, 0x3C03, 0x5500, 0x5F00, 0x6900},
    {KEY_F3, 0, 0x3D03, 0x5600, 0x6000, 0x6A00},
    {KEY_F4, 0, 0x3E03, 0x5700, 0x6100, 0x6B00},
    {KEY_F5, 0, 0x3F08, 0x5800, 0x6200, 0x6C00},
    {KEY_F6, 0, 0x4003, 0x5900, 0x6300, 0x6D00},
    {KEY_F7, 0, 0x4103, 0x5A00, 0x6400, 0x6E00},
    {KEY_F8, 0, 0x4203, 0x5B00, 0x6500, 0x6F00},
    {KEY_F9, 0, 0x4303, 0x5C00, 0x6600, 0x7000},
    {KEY_F10, 0, 0x4403, 0x5D00, 0x6700, 0x7100},
    {KEY_F11, 0, 0x8500, 0x8700, 0x8900, 0x8B00},
    {KEY_F12, 0, 0x8600, 0x8800, 0x8A00, 0x8C00},

    {KEY_ESC, 0, 0x011B, 0x011B, 0x011B, 0x0100},
    {KEY_TILDE, 0, 0x2960, 0x297E, 0, 0x2900},
    {KEY_BACKSPACE, 0, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {KEY_TAB, 0, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {KEY_OPENBRACE, 0, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {KEY_CLOSEBRACE, 0, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {KEY_ENTER, 0, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {KEY_COLON, 0, 0x273B, 0x273A, 0, 0x2700},
    {KEY_QUOTE, 0, 0x2827, 0x2822, 0, 0x2800},
    {KEY_BACKSLASH, 0, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {KEY_BACKSLASH2, 0, 0x565C, 0x567C, 0, 0},  // the 102nd key, left of Z
    {KEY_COMMA, 0, 0x332C, 0x333C, 0, 0x3300},
    {KEY_STOP, 0, 0x342E, 0x343E, 0, 0x3400},
    {KEY_SLASH, 0, 0x352F, 0x353F, 0, 0x3500},
    {KEY_SPACE, 0, 0x3920, 0x3920, 0x3920, 0x3920},

    // editing block and arrows: the keypad's codes with character 0
    {KEY_INSERT, 0, 0x5200, 0x5200, 0x5202, 0xA200},
    {KEY_DEL, 0, 0x5300, 0x5300, 0x9300, 0xA300},
    {KEY_HOME, 0, 0x4700, 0x4700, 0x7700, 0x9700},
    {KEY_END, 0, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {KEY_PGUP, 0, 0x4900, 0x4900, 0x8400, 0x9900},
    {KEY_PGDN, 0, 0x5100, 0x5100, 0x7600, 0xA100},
    {KEY_LEFT, 0, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {KEY_RIGHT, 0, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {KEY_UP, 0, 0x4800, 0x4800, 0x8D00, 0x9800},
    {KEY_DOWN, 0, 0x5000, 0x5000, 0x9100, 0xA000},

    // keypad: Num Lock (or Shift) gives the digits; Alt+digits composes
    // characters on a PC and puts nothing into the buffer
    {KEY_0_PAD, NUM, 0x5200, 0x5230, 0x5202, 0},
    {KEY_1_PAD, NUM, 0x4F00, 0x4F31, 0x7500, 0},
    {KEY_2_PAD, NUM, 0x5000, 0x5032, 0x9100, 0},
    {KEY_3_PAD, NUM, 0x5100, 0x5133, 0x7600, 0},
    {KEY_4_PAD, NUM, 0x4B00, 0x4B34, 0x7300, 0},
    {KEY_5_PAD, NUM, 0x4C00, 0x4C35, 0x8F00, 0},
    {KEY_6_PAD, NUM, 0x4D00, 0x4D36, 0x7400, 0},
    {KEY_7_PAD, NUM, 0x4700, 0x4737, 0x7700, 0},
    {KEY_8_PAD, NUM, 0x4800, 0x4838, 0x8D00, 0},
    {KEY_9_PAD, NUM, 0x4900, 0x4939, 0x8400, 0},
    {KEY_DEL_PAD, NUM, 0x5300, 0x532E, 0x9300, 0},
    {KEY_SLASH_PAD, 0, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {KEY_ASTERISK, 0, 0x372A, 0x372A, 0x9600, 0x3700},
    {KEY_MINUS_PAD, 0, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {KEY_PLUS_PAD, 0, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {KEY_ENTER_PAD, 0, 0xE00D, 0xE00D, 0xE00A, 0xA600},
};

// Set while key_queue() hands a code to simulate_keypress(), which runs the callback
// in the calling thread; a press that Allegro's input thread handles meanwhile is
// still translated.
thread_local bool queuing = false;

// Allegro's input driver updates _key_shifts before it hands over a press, but copies
// it into key_shifts only after the callback has returned; a Caps Lock switched off
// a moment ago would still read as on in key_shifts.
int translate_press(int key) {
    if (queuing) return key;
    return key_translate(key, _key_shifts);
}

}  // namespace

int key_translate(int allegro_key, int shifts) {
    const int number = (allegro_key >> 8) & 0xFF;
    for (const pc_key& k : pc_keys) {
        if (k.allegro != number) continue;
        if (shifts & KB_ALT_FLAG) return k.alt;
        if (shifts & KB_CTRL_FLAG) return k.ctrl;
        const bool shifted = (shifts & KB_SHIFT_FLAG) != 0;
        const bool locked = (shifts & k.lock) != 0;
        return shifted != locked ? k.shift : k.plain;
    }
    return 0;
}

void keys_install() { keyboard_callback = translate_press; }

void key_queue(int code) {
    queuing = true;
    simulate_keypress(code);
    queuing = false;
}

// Non-canonical and without echo; ISIG stays on so that Ctrl+C still raises SIGINT
// and the wait ends through signal_caught(). Up to 32 bytes are read from a terminal
// so that the rest of an escape sequence (arrows, function keys) is not left behind.
void text_key_wait() {
    termios saved;
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    termios raw;
    if (tty) {
        raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char bytes[32];
    while (!signal_caught()) {
        if (stop_signal_caught()) {
            // Ctrl+Z at the prompt: the terminal as it was while stopped, raw again after.
            if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            stop_for_signal();
            if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, 100);  // ms, so that a caught signal ends the wait soon
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // data, end of input or an error on standard input: each counts as the key
        if (read(STDIN_FILENO, bytes, tty ? sizeof bytes : 1) < 0 && errno == EINTR) continue;
        break;
    }
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
