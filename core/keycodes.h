// The keyboard buffer's codes (scan code * 256 + character) that the program compares
// readkey() values with or queues itself. One name per key, in one table; F1..F4 and
// F6..F9 carry the character 3 and F5 the character 8, as the keyboard table has them.
#pragma once

enum {
    KC_ESC = 0x011B,
    KC_1 = 0x0231,
    KC_2 = 0x0332,
    KC_3 = 0x0433,
    KC_4 = 0x0534,
    KC_5 = 0x0635,
    KC_6 = 0x0736,
    KC_EXCLAM = 0x0221,     // Shift+1
    KC_AT = 0x0340,         // Shift+2
    KC_HASH = 0x0423,       // Shift+3
    KC_DOLLAR = 0x0524,     // Shift+4
    KC_PERCENT = 0x0625,    // Shift+5
    KC_CARET = 0x075E,      // Shift+6
    KC_BACKSPACE = 0x0E08,
    KC_E = 0x1265,
    KC_R = 0x1372,
    KC_T = 0x1474,
    KC_Y = 0x1579,
    KC_I = 0x1769,
    KC_O = 0x186F,
    KC_P = 0x1970,
    KC_BRACKET_LEFT = 0x1A5B,
    KC_BRACE_LEFT = 0x1A7B,
    KC_BRACKET_RIGHT = 0x1B5D,
    KC_BRACE_RIGHT = 0x1B7D,
    KC_ENTER = 0x1C0D,
    KC_S = 0x1F73,
    KC_ALT_S = 0x1F00,
    KC_D = 0x2064,  // Dcode, with Decoder=1
    KC_F = 0x2166,  // FFT, with Decoder=1
    KC_G = 0x2267,
    KC_ALT_L = 0x2600,
    KC_BACKSLASH = 0x2B5C,
    KC_BAR = 0x2B7C,
    KC_ALT_X = 0x2D00,
    KC_V = 0x2F76,
    KC_B = 0x3062,
    KC_N = 0x316E,
    KC_M = 0x326D,
    KC_ALT_COMMA = 0x3300,
    KC_ALT_STOP = 0x3400,
    KC_SPACE = 0x3920,
    KC_F1 = 0x3B03,
    KC_F2 = 0x3C03,
    KC_F3 = 0x3D03,
    KC_F4 = 0x3E03,
    KC_F5 = 0x3F08,
    KC_F6 = 0x4003,
    KC_F7 = 0x4103,
    KC_F8 = 0x4203,
    KC_F9 = 0x4303,
    KC_UP = 0x4800,
    KC_PAD_MINUS = 0x4A2D,
    KC_LEFT = 0x4B00,
    KC_RIGHT = 0x4D00,
    KC_DOWN = 0x5000,
    KC_CTRL_INSERT = 0x5202,
    KC_DELETE = 0x5300,
};

// Characters (the low byte of a code) that the line editor and the dialog entry act on,
// whichever key gave them.
enum {
    CH_BACKSPACE = 8,
    CH_ENTER = 13,
    CH_ESCAPE = 27,
};
