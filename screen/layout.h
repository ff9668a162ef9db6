// The screen's regions, each written once: every control's rectangle, from the top of
// the screen down, and the labels that several places draw. The main loop's click
// zones, the help line's zones and the drawing all read these names. Where a control is
// clicked or explained over another rectangle than the one drawn, both are named here.
#pragma once

struct region {
    int x1, y1, x2, y2;  // corners, both included
};

// Repeated controls: buffer k of the table and of the icons, message row i.
const int SHORT_STEP = 50;    // pixels between two short buffers' buttons and icons
const int MESSAGE_STEP = 25;  // pixels between two message rows
constexpr region moved(region r, int dx, int dy) { return {r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; }
constexpr region short_buffer(region r, int k) { return moved(r, SHORT_STEP * k, 0); }
constexpr region message_row(region r, int i) { return moved(r, 0, MESSAGE_STEP * i); }

constexpr region WHOLE_SCREEN = {0, 0, 639, 479};

// Title line and date.
constexpr region TITLE_LINE = {0, 0, 491, 10};
constexpr region DATE_LINE = {492, 0, 639, 10};
constexpr region DATE_FIELD = {540, 0, 639, 10};  // the date itself, after "Date: "

// Buffer table; a click anywhere over it or the title selects a buffer.
constexpr region BUFFER_ZONE = {0, 0, 639, 23};
constexpr region MAIN_BUFFER_BUTTON = {0, 12, 238, 22};   // drawn from x1 + 1 when raised
constexpr region SHORT_BUFFER_BUTTON = {240, 12, 288, 22};  // Buf#1

// Buffer icons and their small buttons ("x" clears the main buffer, "v" opens a menu).
constexpr region MAIN_ICON = {1, 23, 238, 32};
constexpr region SHORT_ICON = {239, 23, 288, 32};
constexpr region MAIN_ICON_BUTTON = {228, 23, 238, 31};
constexpr region SHORT_ICON_BUTTON = {279, 23, 288, 31};
constexpr region MAIN_ICON_PICTURE = {2, 24, 227, 31};    // the occupancy noise
constexpr region SHORT_ICON_PICTURE = {240, 24, 278, 31};

// The selection bar of the marked block, over the waveform panel.
constexpr region SELECTION_BAR = {150, 38, 639, 39};

// Transport buttons; REC, STOP and Dcode answer clicks one column right of their face.
constexpr region REC_BUTTON = {5, 40, 50, 50};
constexpr region REC_ZONE = {5, 40, 51, 50};
constexpr region STOP_BUTTON = {52, 40, 97, 50};
constexpr region STOP_ZONE = {52, 40, 98, 50};
constexpr region PLAY_BUTTON = {99, 40, 145, 50};
constexpr region FFT_BUTTON = {5, 60, 50, 70};
constexpr region DCODE_BUTTON = {52, 60, 97, 70};
constexpr region DCODE_ZONE = {52, 60, 98, 70};
constexpr region PICK_BUTTON = {99, 60, 145, 70};

// The playback controls: play speed; play tone and decode speed one and two steps lower.
// Each is a frame with "<", a scale with its knob, ">" and an on/off switch; its value
// is written on the label line above.
const int CONTROL_STEP = 40;
constexpr region SPEED_VALUE = {98, 77, 143, 89};
constexpr region SPEED_CONTROL = {5, 90, 145, 110};
constexpr region SPEED_LEFT = {5, 90, 24, 110};        // clicked
constexpr region SPEED_SCALE = {25, 90, 103, 110};     // clicked
constexpr region SPEED_RIGHT = {104, 90, 122, 110};    // clicked
constexpr region SPEED_ARROWS = {5, 90, 122, 110};     // explained: arrows and scale
constexpr region SPEED_LEFT_BUTTON = {7, 92, 25, 108};    // drawn
constexpr region SPEED_SCALE_FRAME = {26, 90, 101, 110};  // drawn
constexpr region SPEED_RIGHT_BUTTON = {103, 92, 121, 108};  // drawn
constexpr region SPEED_SWITCH_FRAME = {123, 90, 145, 110};  // drawn and explained
constexpr region SPEED_SWITCH = {125, 92, 143, 108};        // drawn and clicked
constexpr region TONE_VALUE = {88, 117, 145, 129};
constexpr region TONE_LEFT = moved(SPEED_LEFT, 0, CONTROL_STEP);
constexpr region TONE_SCALE = moved(SPEED_SCALE, 0, CONTROL_STEP);
constexpr region TONE_RIGHT = moved(SPEED_RIGHT, 0, CONTROL_STEP);
constexpr region TONE_ARROWS = moved(SPEED_ARROWS, 0, CONTROL_STEP);
constexpr region TONE_SWITCH_FRAME = moved(SPEED_SWITCH_FRAME, 0, CONTROL_STEP);
constexpr region TONE_SWITCH = moved(SPEED_SWITCH, 0, CONTROL_STEP);
constexpr region CWSPEED_VALUE = {88, 157, 120, 169};
constexpr region CWSPEED_ARROWS = moved(SPEED_ARROWS, 0, 2 * CONTROL_STEP);       // explained
constexpr region CWSPEED_SWITCH_FRAME = moved(SPEED_SWITCH_FRAME, 0, 2 * CONTROL_STEP);  // GO, explained
constexpr region CWSPEED_LEFT = moved(SPEED_LEFT, 0, 2 * CONTROL_STEP);    // clicked with Decoder=1
constexpr region CWSPEED_SCALE = moved(SPEED_SCALE, 0, 2 * CONTROL_STEP);  // the same
constexpr region CWSPEED_RIGHT = moved(SPEED_RIGHT, 0, 2 * CONTROL_STEP);  // the same
constexpr region CWSPEED_GO = moved(SPEED_SWITCH, 0, 2 * CONTROL_STEP);    // the same

// Copy row: eight digit buttons COPY_STEP apart, then its label.
const int COPY_STEP = 12;
constexpr region COPY_ZONE = {5, 198, 100, 208};   // clicked: the digits
constexpr region COPY_HELP = {5, 198, 145, 208};   // explained
constexpr region COPY_DIGIT = {5, 198, 16, 208};   // digit 1
constexpr region COPY_LABEL = {101, 198, 144, 208};  // "<COPY" or "None"

// Edit tools: CROP / CUT< and CUT / CUT>; the second answers clicks one column right.
constexpr region TOOL1_BUTTON = {5, 210, 74, 220};
constexpr region TOOL2_BUTTON = {75, 210, 144, 220};
constexpr region TOOL2_ZONE = {75, 210, 145, 220};

// Transmit speed and tone: a frame with "<", a scale with its knob and ">"; the tone
// control one step lower. The value is written on the label line above.
constexpr region TXSPEED_VALUE = {78, 227, 145, 239};
constexpr region TXSPEED_CONTROL = {5, 240, 145, 260};
constexpr region TXSPEED_LEFT = {7, 242, 25, 258};      // drawn and clicked
constexpr region TXSPEED_SCALE = {26, 242, 124, 258};   // clicked
constexpr region TXSPEED_RIGHT = {125, 242, 143, 258};  // drawn and clicked
constexpr region TXSPEED_ROW = {5, 242, 145, 258};      // explained
constexpr region TXSPEED_SCALE_FRAME = {26, 240, 123, 260};  // drawn
constexpr region TXTONE_VALUE = {92, 267, 143, 279};
constexpr region TXTONE_CONTROL = moved(TXSPEED_CONTROL, 0, CONTROL_STEP);
constexpr region TXTONE_LEFT = moved(TXSPEED_LEFT, 0, CONTROL_STEP);
constexpr region TXTONE_SCALE = moved(TXSPEED_SCALE, 0, CONTROL_STEP);
constexpr region TXTONE_RIGHT = moved(TXSPEED_RIGHT, 0, CONTROL_STEP);
constexpr region TXTONE_ROW = moved(TXSPEED_ROW, 0, CONTROL_STEP);
constexpr region TXTONE_SCALE_FRAME = moved(TXSPEED_SCALE_FRAME, 0, CONTROL_STEP);

// Call-sign fields (framed, clicked; explained from one column further left), the
// Generate texts button, the period and AutoRecord switches.
const int FIELD_STEP = 40;
constexpr region CALL_PANEL = {0, 310, 146, 456};  // cleared before the fields are drawn
constexpr region MYCALL_FIELD = {6, 320, 145, 343};
constexpr region MYCALL_HELP = {5, 320, 145, 343};
constexpr region TORADIO_FIELD = moved(MYCALL_FIELD, 0, FIELD_STEP);
constexpr region TORADIO_HELP = moved(MYCALL_HELP, 0, FIELD_STEP);
constexpr region REPORT_FIELD = moved(MYCALL_FIELD, 0, 2 * FIELD_STEP);
constexpr region REPORT_HELP = moved(MYCALL_HELP, 0, 2 * FIELD_STEP);
constexpr region GENERATE_BUTTON = {5, 430, 145, 445};
constexpr region PERIOD_SWITCH = {5, 452, 130, 463};
constexpr region AUTORECORD_SWITCH = {135, 452, 145, 463};

// Waveform panel: the sample area inside its frame, the position strip, the read-out
// line and the "Decoded:" line below it.
constexpr region WAVE_PANEL = {150, 40, 639, 220};
constexpr region WAVE_AREA = {151, 41, 638, 189};   // the samples; clicked
constexpr region WAVE_HELP = {150, 40, 639, 190};   // explained
constexpr region LEFT_PANEL = {1, 41, 150, 189};    // beside it: a right click toggles both effects
constexpr region STRIP_BOX = {150, 190, 639, 200};
constexpr region STRIP = {151, 191, 638, 199};      // inside the box: the position bar
constexpr region READOUT_LINE = {150, 200, 639, 210};
constexpr region POSITION_READOUT = {150, 200, 307, 210};
constexpr region POSITION_FIELD = {186, 202, 242, 209};  // the recording or play position
constexpr region PICK_FIELD = {312, 202, 382, 209};      // ">:" and the pick position
constexpr region BLOCK_READOUT = {388, 200, 639, 210};
constexpr region BLOCK_START_FIELD = {446, 202, 501, 209};
constexpr region BLOCK_END_FIELD = {510, 202, 566, 209};
constexpr region BLOCK_LENGTH_FIELD = {574, 202, 632, 209};
constexpr region DECODED_LINE = {150, 210, 639, 220};

// Clock with its eight character cells CLOCK_CELL_STEP apart, and the frame of the
// MIXER, PTT and QUIT buttons with the QUIT prompt under it; the mixer window opens
// over the waveform's right half, its save-under reaching two pixels past its frame.
const int CLOCK_CELL_STEP = 48;
constexpr region CLOCK_BOX = {150, 222, 580, 274};
constexpr region CLOCK_CELL = {174, 227, 222, 268};  // the first, cleared before it is redrawn
constexpr region BUTTON_BOX = {584, 222, 639, 274};
constexpr region MIXER_BUTTON = {587, 227, 636, 237};
constexpr region PTT_BUTTON = {587, 244, 636, 254};
constexpr region QUIT_BUTTON = {587, 261, 636, 271};
constexpr region QUIT_PROMPT = {468, 273, 639, 285};
constexpr region MIXER_WINDOW = {400, 170, 588, 270};
constexpr region MIXER_UNDER = {400, 170, 590, 272};
// Its three sliders, Master, Wave and LineIn, MIXER_ROW_STEP apart (these are Master's):
// the name at the slider's origin, the read-out beside it, and under them the row a
// click acts in, with the track and its arrows, the knob at volume 0 and the L and R
// switches. Each drawn button lies within the zone that answers its clicks.
const int MIXER_ROW_STEP = 25;
constexpr region mixer_row(region r, int i) { return moved(r, 0, MIXER_ROW_STEP * i); }
const int MIXER_NAME_X = 410, MIXER_NAME_Y = 175;
constexpr region MIXER_READOUT = {517, 175, 533, 183};  // cleared before the volume is written
constexpr region MIXER_ROW = {410, 183, 580, 193};      // clicked
constexpr region MIXER_TRACK = {410, 183, 530, 193};    // drawn: arrows and scale
constexpr region MIXER_SCALE = {420, 183, 520, 193};    // drawn
constexpr region MIXER_LEFT = {410, 183, 420, 193};     // clicked
constexpr region MIXER_DRAG = {421, 183, 520, 193};     // clicked: the volume follows the pointer
constexpr region MIXER_RIGHT = {521, 183, 530, 193};    // clicked
constexpr region MIXER_L = {547, 183, 555, 193};        // clicked
constexpr region MIXER_R = {567, 183, 575, 193};        // clicked
constexpr region MIXER_LEFT_BUTTON = {411, 184, 419, 192};   // drawn
constexpr region MIXER_RIGHT_BUTTON = {521, 184, 530, 192};  // drawn
constexpr region MIXER_KNOB = {420, 184, 425, 192};          // drawn, at volume 0
constexpr region MIXER_L_BUTTON = {547, 184, 555, 192};      // drawn
constexpr region MIXER_R_BUTTON = {567, 184, 575, 192};      // drawn
constexpr region MIXER_MESSAGE = {401, 254, 587, 266};  // a failed SAVE is named here
constexpr region MIXER_SAVE = {410, 255, 490, 265};
constexpr region MIXER_EXIT = {500, 255, 580, 265};

// Messages: six rows of a text and its SEND button, MESSAGE_STEP apart, the transmit
// STOP beside the first five and TUN beside the sixth.
constexpr region MESSAGE_PANEL = {150, 280, 639, 455};
constexpr region MESSAGE_TEXT = {202, 296, 530, 311};  // row 0
constexpr region SEND_BUTTON = {540, 296, 580, 311};   // row 0
constexpr region SEND_MARK = {544, 298, 576, 309};     // inside it: the automatic message's mark
constexpr region TX_STOP_BUTTON = {590, 296, 620, 411};
constexpr region TUN_BUTTON = {590, 421, 620, 436};
constexpr region TUN_MARK = {592, 423, 618, 434};     // inside it: the automatic tune's mark

// Pop-ups over buffer k's icon, SHORT_STEP apart (these are buffer 0's): the buffer
// menu with the bands that choose its four items (the lines between them choose
// nothing) and the rows drawn MENU_ROW_STEP apart; the WAV dialog with its entry field,
// its progress frame and the bar inside it, full.
constexpr region MENU_BOX = {229, 32, 289, 73};
constexpr region MENU_ITEMS[4] = {{229, 32, 289, 41}, {229, 43, 289, 51}, {229, 53, 289, 61}, {229, 63, 289, 71}};
const int MENU_ROW_STEP = 10;
constexpr region MENU_ROW = {230, 33, 288, 42};  // Load's; lit under the pointer
constexpr region WAV_BOX = {169, 32, 289, 63};
constexpr region WAV_ENTRY = {174, 47, 248, 57};
constexpr region WAV_PROGRESS = {175, 47, 282, 57};
constexpr region WAV_BAR = {176, 48, 281, 56};

// The line over the help line, and the help line, which carries status messages too.
constexpr region FOOT_LINE = {0, 470, 639, 470};
constexpr region HELP_LINE = {0, 472, 639, 479};
const int HELP_TEXT_X = 4;  // where its text starts

// Labels drawn in more than one place, and where they stand on their raised button;
// a pressed button's label stands one pixel further right and down.
const int PERIOD_LABEL_X = 8, PERIOD_LABEL_Y = 454;
const int AUTORECORD_LABEL_X = 137, AUTORECORD_LABEL_Y = 454;
const int MIXER_LABEL_X = 592, MIXER_LABEL_Y = 229;
const int QUIT_LABEL_X = 596, QUIT_LABEL_Y = 263;
extern const char* const PERIOD_LABELS[3];  // by PERIOD: OFF, 1.0 and 2.5 minutes
extern const char* const MAIN_BUFFER_LABEL;
extern const char* const QUIT_LABEL;
extern const char* const MIXER_LABEL;
