#include "audio/sample.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/record.h"
#include "core/config.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/wave.h"

AUDIOSTREAM* playback_stream = nullptr;
int speed = 0, onspeed = 1;
int tone = 0, ontone = 1;
int vspeed = 0;
double mnozitelj[MNOZ_SIZE] = {0.0};
int mnoz_ima = 1;
int mnoz_brojac = 0;
int cwspeed = -4;

namespace {

const int PAN_LEFT = 0;
const int REPEAT_MS = 120;  // a held arrow steps this often
const double TWO_PI = 6.2831852;  // the table's own constant, not a more exact 2 pi

// Position strip cleared when a playback starts.

// The two control panels: the speed one at y = 90, the tone one 40 pixels lower.
const int SPEED_Y = 90, TONE_Y = 130, CWSPEED_Y = 170;
const int SPEED_KNOB_X = 87, TONE_KNOB_X = 28, CWSPEED_KNOB_X = 73;
const int SPEED_MOUSE_X = 93, TONE_MOUSE_X = 34;
const int SPEED_MAX = 3, TONE_MAX = 62;

// One element of a panel: pressed (face 1, sunk edges, its text one pixel right and
// down, colour 0) or released (face 4, raised edges, text colour 1).
void element(int x1, int y1, int x2, int y2, bool pressed, const char* text, int tx, int ty) {
    int p = pressed ? 1 : 0;
    button(pressed ? COL_WHITE : COL_LIGHTGREY, x1, y1, x2, y2, pressed ? 1 : -1);
    if (text) textout_ex(screen, font, text, tx + p, ty + p, pressed ? COL_BG : COL_WHITE, -1);
}

// Frame, arrows, knob and switch of the speed or tone control whose scale row starts at y.
void control(int y, int knob_x, int flags, int on) {
    rectfill(screen, 26, y, 101, y + 20, COL_BG);
    rect(screen, 123, y, 145, y + 20, COL_LIGHTGREY);
    rect(screen, 5, y, 145, y + 20, COL_LIGHTGREY);
    rect(screen, 26, y, 101, y + 20, COL_LIGHTGREY);
    if (!(flags & (2 | 4))) element(7, y + 2, 25, y + 18, flags & 1, "<", 12, y + 7);
    if (!(flags & (1 | 4))) element(103, y + 2, 121, y + 18, flags & 2, ">", 110, y + 7);
    element(knob_x, y + 2, knob_x + 10, y + 18, flags & 4, nullptr, 0, 0);
    element(125, y + 2, 143, y + 18, flags & 8, on == 1 ? "+" : "-", 131, y + 7);
}

// mnoz_ima in 80-bit arithmetic with the reciprocal first: at 44100 Hz and tone 3 the
// product falls just below 245 and the table gets 245 entries, not 246.
void build_sine(int t) {
    long double reciprocal = 1.0L / (60 * t);
    mnoz_ima = (int)(DSP_SPEED * reciprocal + 1);
    long double step = (long double)TWO_PI / mnoz_ima;
    for (int n = 0; n < mnoz_ima; n++) mnozitelj[n] = (double)sinl(n * step);
}

// A fresh stream reading the active buffer from `from`; ends the program when the
// library has no voice for it.
void open_stream(uint32_t from) {
    brojac = 0;
    buf_pos1 = from;
    stop_playback();
    playback_stream = play_audio_stream(PLAYBUF, 8, FALSE, DSP_SPEED, WAVE_VOLUME * 16 + 15, PAN_LEFT);
    if (!playback_stream) error_hapend("Cannot play PLAYBACK audio stream !!!\n");
}

int show_start(int status) {
    int shown = Maktivan;
    mouse_Hide();
    rectfill(screen, STRIP_X1, STRIP_Y1, STRIP_X2, STRIP_Y2, COL_BG);
    ispis_wave_table(status);
    if (shown)
        mouse_Show();
    else
        mouse_Hide();
    set_startperiod();
    postavi_mixer(1);
    return status;
}

int speed_step(int s, bool left) {
    if (left) return s >= -28 ? s - 1 : s > -175 ? s - 5 : s;
    return s < -30 ? s + 5 : s < SPEED_MAX ? s + 1 : s;
}

int tone_step(int t, bool left) {
    if (left) return t > 0 ? t - 1 : t;
    return t < TONE_MAX ? t + 1 : t;
}

void draw(bool speed_panel, int v, int flags) {
    if (speed_panel)
        ispis_speed(v, flags);
    else
        ispis_tone(v, flags);
}

// An arrow: one step at once, then one every 120 ms while the left button is held.
int hold_arrow(bool speed_panel, bool left, int v) {
    do {
        kuca(1);
        v = speed_panel ? speed_step(v, left) : tone_step(v, left);
        draw(speed_panel, v, left ? 1 : 2);
        rest_fed(REPEAT_MS);
    } while (mouse_b & 1);
    draw(speed_panel, v, 0);
    return v;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The knob follows the pointer; the value is stored at once, so a running playback
// follows it before the button is released.
int drag_knob(bool speed_panel) {
    int v = 0, drawn = 0;
    do {
        kuca(1);
        if (speed_panel) {
            v = clamp(mouse_x - SPEED_MOUSE_X, -60, SPEED_MAX);
            if (v < -29) v = (v + 30) * 5 - 29;  // the left half in steps of five
            speed = v;
        } else {
            v = clamp(mouse_x - TONE_MOUSE_X, 0, TONE_MAX);
            tone = v;
        }
        if (v != drawn) {
            draw(speed_panel, v, 4);
            drawn = v;
        }
        idle();
        check_signals();
    } while (mouse_b & 1);
    draw(speed_panel, v, 0);
    return v;
}

}  // namespace

int play(int status) {
    stop_recording();
    if (status & WS_RECORDING) status = stop(status | WS_ENDED);
    open_stream(0);
    return show_start(status & 0x1DD);
}

int range(int status) {
    int s = status & 0x1F9;
    stop_recording();
    if (status & WS_RECORDING) s = stop(s | WS_ENDED);
    open_stream(range_start);
    return show_start(s);
}

void sample_reset() {
    speed = tone = 0;
    onspeed = ontone = 1;
    vspeed = 0;
    mnoz_brojac = 0;
    cwspeed = -4;
}

void stop_playback() {
    if (playback_stream) stop_audio_stream(playback_stream);
    playback_stream = nullptr;
}

// The modulation runs in whatever vector width the processor has.
#if defined(__x86_64__)
#define FILL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FILL_CLONES
#endif

namespace {

// The position one output sample moves on, as the fill's rule gives it for any state,
// with the wrap as a division: for the first sample of a buffer, whose state may come
// from a longer buffer or a slower speed.
uint32_t step_position(uint32_t pos, int32_t& count, int vs, int mode) {
    if (mode < 0) {
        if (++count > vs) {
            count = 0;
            pos++;
        }
    } else {
        pos += (uint32_t)(mode > 0 ? vs + 1 : 1);
    }
    return pos % main_lenght;
}

// k samples of src, every S-th: with the step known the compiler vectorizes the loop.
template <int S>
void pick(unsigned char* out, const unsigned char* src, int k) {
    for (int i = 0; i < k; i++) out[i] = src[i * S];
}

// n samples from pos on, every `step`-th, wrapping at len: runs up to the wrap as
// copies. pos < len and step <= len on entry.
uint32_t copy_strided(unsigned char* out, int n, const unsigned char* src, uint32_t pos, uint32_t len,
                      uint32_t step) {
    while (n > 0) {
        uint32_t room = (len - pos + step - 1) / step;  // samples before the wrap
        int k = room < (uint32_t)n ? (int)room : n;
        switch (step) {
            case 1: std::memcpy(out, src + pos, (size_t)k); break;
            case 2: pick<2>(out, src + pos, k); break;
            case 3: pick<3>(out, src + pos, k); break;
            case 4: pick<4>(out, src + pos, k); break;
            default:
                for (int i = 0; i < k; i++) out[i] = src[pos + (uint32_t)i * step];
        }
        out += k;
        n -= k;
        pos += (uint32_t)k * step;
        if (pos >= len) pos -= len;
    }
    return pos;
}

// m source samples from src on, each written r times.
template <int R>
void spread(unsigned char* out, const unsigned char* src, uint32_t m) {
    for (uint32_t j = 0; j < m; j++)
        for (int i = 0; i < R; i++) out[j * R + i] = src[j];
}

void spread_any(unsigned char* out, const unsigned char* src, uint32_t m, int r) {
    switch (r) {
        case 2: return spread<2>(out, src, m);
        case 3: return spread<3>(out, src, m);
        case 4: return spread<4>(out, src, m);
        case 5: return spread<5>(out, src, m);
        case 6: return spread<6>(out, src, m);
        case 7: return spread<7>(out, src, m);
        case 8: return spread<8>(out, src, m);
        default:
            for (uint32_t j = 0; j < m; j++) std::memset(out + j * r, src[j], (size_t)r);
    }
}

// n samples, each source sample repeated vs + 1 times. The current sample has been
// output `count` times already: its rest comes first, then whole repeats up to the
// wrap, then the start of a repeat that the next buffer finishes.
uint32_t copy_repeated(unsigned char* out, int n, const unsigned char* src, uint32_t pos, uint32_t len,
                       int32_t& count, int vs) {
    const int r = vs + 1;
    while (n > 0) {
        if (count == 0 && n >= r) {
            uint32_t m = (uint32_t)(n / r);
            if (m > len - pos) m = len - pos;
            spread_any(out, src + pos, m, r);
            out += m * r;
            n -= (int)m * r;
            pos += m;
            if (pos == len) pos = 0;
            continue;
        }
        int k = r - count < n ? r - count : n;
        std::memset(out, src[pos], (size_t)k);
        out += k;
        n -= k;
        count += k;
        if (count == r) {
            count = 0;
            if (++pos == len) pos = 0;
        }
    }
    return pos;
}

// Ring modulation in place, reading the table from the entry after `index` on; the
// index wraps at the table's length, which it may exceed on entry after a tone change.
// A short table is read as whole periods of a longer one, so that the runs between
// wraps stay long.
FILL_CLONES int modulate(unsigned char* out, int n, const double* table, int length, int index) {
    const int LONG = 256;
    double periods[2 * LONG];
    int period = length;
    if (length < LONG) {
        period = length * (LONG / length + 1);
        for (int i = 0; i < period; i++) periods[i] = table[i % length];
        table = periods;
    }
    index = (index + 1) % length;
    for (;;) {
        int k = period - index < n ? period - index : n;
        const double* m = table + index;
        for (int i = 0; i < k; i++) out[i] = (unsigned char)(int)(SILENCE + (out[i] - SILENCE) * m[i]);
        out += k;
        n -= k;
        if (n == 0) return (index + k - 1) % length;
        index = 0;
    }
}

}  // namespace

// The first sample takes the general rule; after it the position is within the buffer
// and the repeat counter within the factor, so the rest goes in runs.
void puni_playback(unsigned char* out) {
    vspeed = std::abs(speed);
    if (PLAYBUF <= 0) return;
    const int vs = vspeed;
    const int mode = onspeed != 1 ? 0 : speed < 0 ? -1 : 1;  // -1 slowed down, 1 by the step, 0 speed off
    const unsigned char* src = main_buffer;
    const uint32_t len = main_lenght;
    uint32_t pos = buf_pos1;
    int32_t count = brojac;
    out[0] = src[pos];
    pos = step_position(pos, count, vs, mode);
    const int n = PLAYBUF - 1;
    const uint32_t step = mode > 0 ? (uint32_t)vs + 1 : 1;
    if (mode < 0) {
        pos = copy_repeated(out + 1, n, src, pos, len, count, vs);
    } else if (step <= len) {
        pos = copy_strided(out + 1, n, src, pos, len, step);
    } else {
        for (int i = 1; i <= n; i++) {
            out[i] = src[pos];
            pos = step_position(pos, count, vs, mode);
        }
    }
    buf_pos1 = pos;
    brojac = count;
    if (tone != 0 && ontone == 1) mnoz_brojac = modulate(out, PLAYBUF, mnozitelj, mnoz_ima, mnoz_brojac);
}

int speed_left(int value) { return hold_arrow(true, true, value); }
int speed_right(int value) { return hold_arrow(true, false, value); }
int speed_somewhere() { return drag_knob(true); }
int tone_left(int value) { return hold_arrow(false, true, value); }
int tone_right(int value) { return hold_arrow(false, false, value); }
int tone_somewhere() { return drag_knob(false); }

// The factor reads s + 1 ("4 X") or s - 1 ("-180 X"). Its field is four characters
// at x = 100, so that the sign of -100 .. -180 has a place: the three digits stand at
// x = 108 as in a field of three.
void ispis_speed(int s, int flags) {
    mouse_Hide();
    rectfill(screen, 98, 77, 143, 89, COL_BG);
    textout_ex(screen, font, "Play speed", 5, 80, COL_WHITE, -1);
    num_ispis(100, 80, s >= 0 ? s + 1 : s - 1, 4, 0, COL_WHITE);
    textout_ex(screen, font, "X", 136, 80, COL_WHITE, -1);
    int k = s >= -30 ? s : (s + 30) / 5 - 30;
    control(SPEED_Y, k + SPEED_KNOB_X, flags, onspeed);
    mouse_Show();
}

// Shows 50 Hz a step although the table is built for 60 Hz a step.
void ispis_tone(int t, int flags) {
    mouse_Hide();
    rectfill(screen, 88, 117, 145, 129, COL_BG);
    textout_ex(screen, font, "Play tone", 5, 120, COL_WHITE, -1);
    num_ispis(88, 120, 50 * t, 5, 0, COL_WHITE);
    textout_ex(screen, font, "Hz", 130, 120, COL_WHITE, -1);
    if (t == 0) {
        rectfill(screen, 88, 117, 145, 129, COL_BG);
        textout_ex(screen, font, "None", 114, 120, COL_WHITE, -1);
    }
    control(TONE_Y, t + TONE_KNOB_X, flags, ontone);
    if (t != 0) build_sine(t);
    mouse_Show();
}

void ispis_cwspeed(int c, int flags) {
    mouse_Hide();
    rectfill(screen, 88, 157, 120, 169, COL_BG);
    textout_ex(screen, font, "Dcode spd.", 5, 160, COL_WHITE, -1);
    num_ispis(88, 160, (long)(1414.64 * std::exp(0.0742801 * c)), 4, 0, COL_WHITE);
    textout_ex(screen, font, "lpm", 122, 160, COL_WHITE, -1);
    rect(screen, 123, CWSPEED_Y, 145, CWSPEED_Y + 20, COL_LIGHTGREY);
    rect(screen, 26, CWSPEED_Y, 101, CWSPEED_Y + 20, COL_LIGHTGREY);
    rect(screen, 5, CWSPEED_Y, 145, CWSPEED_Y + 20, COL_LIGHTGREY);
    element(7, CWSPEED_Y + 2, 25, CWSPEED_Y + 18, flags & 1, nullptr, 0, 0);
    element(103, CWSPEED_Y + 2, 121, CWSPEED_Y + 18, flags & 2, nullptr, 0, 0);
    int k = c + CWSPEED_KNOB_X;
    element(k, CWSPEED_Y + 2, k + 10, CWSPEED_Y + 18, flags & 4, nullptr, 0, 0);
    element(125, CWSPEED_Y + 2, 143, CWSPEED_Y + 18, flags & 8, "GO", 127, CWSPEED_Y + 7);
    mouse_Show();
}

int fft(int status) {
    ispis_wave_table(status);
    return status;
}

int decode(int status) {
    ispis_wave_table(status);
    return status;
}
