#include "transmit/messages.h"

#include <allegro.h>

#include <cstring>

#include "core/config.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "transmit/send.h"
#include "transmit/tx.h"

// Before the configuration is read; kestra.ini then replaces the call and the templates.
char MYCALL[10] = "--------";
char toradio[10] = "N0CALL  ";
char rst[10] = "27      ";
char TX1[42] = "----------------------------------------";
char TX2[42] = "----------------------------------------";
char TX3[42] = "----------------------------------------";
char TX4[42] = "----------------------------------------";
char TX5[42] = "----------------------------------------";
char TX6[42] = "----------------------------------------";

namespace {

const int FIELD_LEN = 8;     // significant characters of a call-sign field
const int LINE_LEN = 80;     // characters of a txtext line
const int LINES = 8;         // lines of txtext, the last two unused
const int TEMPLATE_LAST = 34;  // last template index read
const int LINE_LAST = 37;    // a character or field starts at most here
const int BLANKS_TO = 44;    // gentext blanks the line after the marker up to here
const int SHOWN = 39;        // positions 0..39 are shown; the marker is looked for in 1..39 first
const int FAR_MARK = 45;     // the furthest a built line puts its marker
const int EDIT_LEN = 39;     // characters a hand edit covers
const int PRESS_MS = 100;
const char END_MARK = '<';
const int LARGE_FONT = 2, SMALL_FONT = 1;  // the line editor's font2
const int TEXT_X = 207;                    // message text and editor x
const int RUN_ON_X = 531;  // a "+" between the text frame and SEND: the line keys more than it shows

const char* const TEMPLATES[] = {TX1, TX2, TX3, TX4, TX5, TX6};

// The call-sign panel's three fields: where the label, the value and the frame stand,
// and where the line editor opens over them.
struct field {
    char* value;
    const char* label;
    int label_y;
    int underline_x1, underline_x2;  // under the key letter
    int input_y;
    region frame;
};
const field FIELDS[] = {
    {MYCALL, "My Call", 310, 5, 11, 324, MYCALL_FIELD},
    {toradio, "To Radio", 350, 5, 11, 364, TORADIO_FIELD},
    {rst, "Report", 390, 13, 20, 404, REPORT_FIELD},
};
const int FIELD_X = 13;          // value and editor x
const int VALUE_DY = 12;         // value y below the label

FONT* large_font() { return (FONT*)datafile[0].dat; }

// The field without its trailing blanks; the first character always stays.
void trimmed(char* out, const char* f) {
    int n = (int)strnlen(f, FIELD_LEN);
    while (n > 1 && f[n - 1] == ' ') n--;
    std::memcpy(out, f, n);
    out[n] = 0;
}

void draw_generate(int pressed) {
    region_button(pressed ? COL_WHITE : COL_LIGHTGREY, GENERATE_BUTTON, pressed ? 1 : -1);
    textout_ex(screen, font, "Generate texts", 20, 434, pressed ? COL_BG : COL_WHITE, -1);
    if (!pressed) hline(screen, 20, 442, 26, COL_WHITE);
}

void change_field(const field& f) {
    const char* text = input(f.value, FIELD_LEN, LARGE_FONT, FIELD_X, f.input_y);
    if (text) std::memcpy(f.value, text, FIELD_LEN);
    ispis_txunosa();
    generate_texts();
    ispis_txtexta();
}

}  // namespace

// i walks the template, j the line. A field may start at j = 37 and run to 44, so the
// marker can land at 45, past the 40 positions shown.
void gentext(char* Ttxtext, const char* TTX1, const char* Tt1, const char* Tt2, const char* Tt3) {
    int i = 0, j = 0;
    while (i <= TEMPLATE_LAST && j <= LINE_LAST && TTX1[i]) {
        if (TTX1[i] != '%') {
            Ttxtext[j++] = TTX1[i++];
            continue;
        }
        const char* with = nullptr;
        switch (TTX1[i + 1]) {
            case 0: i = TEMPLATE_LAST + 1; continue;  // "%" last: nothing, and the end
            case 'M': case 'm': with = Tt1; break;
            case 'T': case 't': with = Tt2; break;
            case 'R': case 'r': with = Tt3; break;
            default: break;
        }
        if (with) {
            size_t n = std::strlen(with);
            std::memcpy(Ttxtext + j, with, n);
            j += (int)n;
        }
        i += 2;
    }
    Ttxtext[j] = END_MARK;
    for (int k = j + 1; k <= BLANKS_TO; k++) Ttxtext[k] = ' ';
}

void generate_texts() {
    mouse_Hide();
    draw_generate(1);
    char t1[FIELD_LEN + 1], t2[FIELD_LEN + 1], t3[FIELD_LEN + 1];
    trimmed(t1, MYCALL);
    trimmed(t2, toradio);
    trimmed(t3, rst);
    std::memset(txtext, ' ', LINE_LEN * LINES);
    for (int i = 0; i < 6; i++) gentext(txtext + LINE_LEN * i, TEMPLATES[i], t1, t2, t3);
    rest_fed(PRESS_MS);
    ispis_txunosa();
    ispis_txtexta();
}

// A hand edit leaves what stood after position 39, an older marker too, behind the new
// one: beyond the shown characters the first marker is the line's end.
int end_marker(int txnr) {
    const char* line = txtext + LINE_LEN * txnr;
    for (int p = SHOWN; p >= 1; p--)
        if (line[p] == END_MARK) return p;
    for (int p = SHOWN + 1; p <= FAR_MARK; p++)
        if (line[p] == END_MARK) return p;
    return 0;
}

void messages_reset() {
    std::strcpy(toradio, "N0CALL  ");
    std::strcpy(rst, "27      ");
}

void change_mycall() { change_field(FIELDS[0]); }
void change_toradio() { change_field(FIELDS[1]); }
void change_report() { change_field(FIELDS[2]); }

// The edit covers positions 0..38; the marker then follows the last character of 1..39
// after one blank, unless that character is a marker already.
void edit_txtext(int txnr) {
    char* line = txtext + LINE_LEN * txnr;
    const char* text = input(line, EDIT_LEN, SMALL_FONT, TEXT_X, 302 + MESSAGE_STEP * txnr);
    if (text) std::memcpy(line, text, EDIT_LEN);
    int p = SHOWN;
    while (p > 0 && line[p] == ' ') p--;
    if (line[p] != END_MARK) {
        line[p + 1] = ' ';
        line[p + 2] = END_MARK;
    }
    ispis_txtexta();
}

void ispis_txunosa() {
    mouse_Hide();
    region_fill(CALL_PANEL, COL_BG);
    for (const field& f : FIELDS) {
        textout_ex(screen, font, f.label, 5, f.label_y, COL_WHITE, -1);
        hline(screen, f.underline_x1, f.label_y + 8, f.underline_x2, COL_WHITE);
        textout_ex(screen, large_font(), f.value, FIELD_X, f.label_y + VALUE_DY, COL_WHITE, -1);
        region_frame(f.frame, COL_WHITE);
    }
    draw_generate(0);
    region_button(COL_LIGHTGREY, PERIOD_SWITCH, -1);
    textout_ex(screen, font, PERIOD_LABELS[PERIOD >= 1 && PERIOD <= 2 ? PERIOD : 0], PERIOD_LABEL_X, PERIOD_LABEL_Y,
               COL_WHITE, -1);
    region_button(COL_LIGHTGREY, AUTORECORD_SWITCH, -1);
    textout_ex(screen, font, AUTORECORD ? "+" : "-", AUTORECORD_LABEL_X, AUTORECORD_LABEL_Y, COL_WHITE, -1);
}

void ispis_txtexta() {
    mouse_Hide();
    region_box(MESSAGE_PANEL);
    for (int i = 0; i < 6; i++) {
        int y = MESSAGE_STEP * i;
        textprintf_ex(screen, font, 160, 300 + y, COL_WHITE, -1, "TX#%01d:", i + 1);
        region_frame(message_row(MESSAGE_TEXT, i), COL_WHITE);
        textprintf_ex(screen, font, TEXT_X, 300 + y, COL_WHITE, -1, "%.40s", txtext + LINE_LEN * i);
        if (end_marker(i) > SHOWN + 1) textout_ex(screen, font, "+", RUN_ON_X, 300 + y, COL_WHITE, -1);
    }
    ispis_sendcol(1);  // the auto and TX looks pressed
    ispis_stop(0);
    ispis_tun();
}
