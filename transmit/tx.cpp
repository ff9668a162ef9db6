#include "transmit/tx.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/settings.h"
#include "dsp/morse.h"
#include "platform/bus.h"
#include "platform/parallel.h"
#include "platform/serial.h"

int TX = 0;
int TXNEXT = 0;
int TXpos = 0;
int TXlen = 0;
int TXsign = -1;
int TXin = 0;
int inima = 0;
const char* signs = "";
unsigned char oldsine = 128;
int32_t pauza = 0;
unsigned char* tx_sinus = nullptr;
int SINELENGHT = TX_SINUS_SIZE;
int sinebrojac = 0;
int32_t sinecnt = 0;
double sineima = 0;
double sinetmp = 0;
char* txtext = nullptr;
AUDIOSTREAM* tx_signal = nullptr;

namespace {

const unsigned char SILENCE = 128;
const int LINE = 80;           // characters per line of txtext
const int SHOWN = 40;          // characters of a line the message panel shows
const int FIRST_END = 101;     // the first entry that may end the table
const double TWO_PI = 6.2831852;                    // the table's own constants, as
const double DEGREES_PER_RADIAN = 57.29577866666166;  // they decide where it ends

// COM1..COM4 modem control registers, LPT1 and LPT2 data registers, by TXPort.
const uint16_t PTT_REGISTER[] = {0, 0x3FC, 0x2FC, 0x3EC, 0x2EC, 0x378, 0x278};
const uint8_t MCR_DTR_RTS = 0x03;
const int LAST_COM = 4, LAST_LPT = 6;

}  // namespace

void tx_reset() {
    TX = TXNEXT = 0;
    TXpos = TXlen = TXin = inima = 0;
    TXsign = -1;
    signs = "";
    oldsine = SILENCE;
    pauza = 0;
    sinebrojac = 0;
    sinecnt = 0;
}

void set_tx() {
    inima = (int)(DSP_SPEED * 6.0 / TXSPEED);
    TXin = 0;
}

// The table holds at least 102 samples and ends at the first one after them whose phase
// falls in the first degree of a cycle, so that played in a circle it repeats whole
// cycles; with no such sample within the table's size it is simply full. The entries
// after the table repeat it, so that the keyer copies a run across its end in one piece.
void set_sine() {
    sinecnt = 0;
    sineima = (double)DSP_SPEED / TXTONE;
    sinetmp = TWO_PI / sineima;
    SINELENGHT = TX_SINUS_SIZE;
    for (int i = 0; i < TX_SINUS_SIZE; i++) {
        tx_sinus[i] = sinus();
        if (i < FIRST_END) continue;
        long d = (long)(sinecnt * sinetmp * DEGREES_PER_RADIAN);
        if (d % 360 == 0) {
            SINELENGHT = i + 1;
            break;
        }
    }
    for (int i = SINELENGHT; i < TX_SINUS_SIZE; i++) tx_sinus[i] = tx_sinus[i - SINELENGHT];
    sinebrojac = 0;
}

unsigned char sinus() {
    sinecnt++;
    return (unsigned char)(std::sin(sinecnt * sinetmp) * 127.0 + 128.0);
}

namespace {

const int CHAINS = 8;     // rotations run side by side, each CHAINS phase steps at a time
const int RESEED = 256;  // computed samples between exact sines; a multiple of CHAINS

// A rotation by one angle.
struct rotation {
    double cos, sin;
};

void rotate(double& s, double& c, const rotation& r) {
    double t = s * r.cos + c * r.sin;
    c = c * r.cos - s * r.sin;
    s = t;
}

// The computed samples of RESEED phase counters from `first` on, for the phase step
// `step`: keyed elements shorter than a block take their samples from it in turn.
struct tone_block {
    double step;
    int64_t first;
    unsigned char bytes[RESEED];
};
tone_block block = {0.0, INT64_MIN / 2, {0}};

// Each sample exactly what sinus() gives for its counter. The sines are rotated on from
// an exact sine and cosine; only where a rotated value lies within its error bound of a
// step of the truncation is the sample computed with std::sin. The bound covers the
// rounding of counter * step (the argument std::sin is given) and of the rotations,
// with a wide margin.
void make_block(double step, int64_t first) {
    block.step = step;
    block.first = first;
    const rotation one = {std::cos(step), std::sin(step)};
    const rotation chain = {std::cos(step * CHAINS), std::sin(step * CHAINS)};
    double x = (double)first * step;
    double s[CHAINS], c[CHAINS], v[RESEED];
    s[0] = std::sin(x);
    c[0] = std::cos(x);
    for (int j = 1; j < CHAINS; j++) {
        s[j] = s[j - 1];
        c[j] = c[j - 1];
        rotate(s[j], c[j], one);
    }
    for (int g = 0; g < RESEED; g += CHAINS) {
        for (int j = 0; j < CHAINS; j++) {
            v[g + j] = s[j] * 127.0 + 128.0;
            rotate(s[j], c[j], chain);
        }
    }
    double bound = 1e-9 + 127.0 * 16.0 * DBL_EPSILON * (std::fabs(x) + RESEED * std::fabs(step) + 1.0);
    int unsure = 0;
    for (int i = 0; i < RESEED; i++) {
        int lo = (int)(v[i] - bound), hi = (int)(v[i] + bound);
        block.bytes[i] = (unsigned char)hi;
        unsure |= lo ^ hi;
    }
    if (unsure) {
        for (int i = 0; i < RESEED; i++)
            if ((int)(v[i] - bound) != (int)(v[i] + bound))
                block.bytes[i] = (unsigned char)(std::sin((double)(first + i) * step) * 127.0 + 128.0);
    }
}

// n computed tone samples, as n calls of sinus() would give them; returns the last.
unsigned char computed_tone(unsigned char* out, int n) {
    int32_t cnt = sinecnt;
    unsigned char last = 0;
    while (n > 0) {
        int64_t next = (int64_t)cnt + 1;
        if (block.step != sinetmp || next < block.first || next >= block.first + RESEED) make_block(sinetmp, next);
        int at = (int)(next - block.first);
        int k = RESEED - at < n ? RESEED - at : n;
        std::memcpy(out, block.bytes + at, (size_t)k);
        last = block.bytes[at + k - 1];
        cnt += k;
        out += k;
        n -= k;
    }
    sinecnt = cnt;
    return last;
}

// n tone samples from the table, as copies of its stretches between wraps, going on from
// entry `at`, the one read last; returns the last sample and leaves `at` at it.
unsigned char table_tone(unsigned char* out, int n, int& at) {
    const int length = SINELENGHT;
    while (n > 0) {
        int first = at + 1 >= length ? 0 : at + 1;
        int k = length - first < n ? length - first : n;
        std::memcpy(out, tx_sinus + first, (size_t)k);
        out += k;
        n -= k;
        at = first + k - 1;
    }
    return tx_sinus[at];
}

// n samples of the next tone, as n calls of sine() would give them; returns the last,
// so that the caller need not read back what it has just stored.
unsigned char tone_run(unsigned char* out, int n) {
    return FPU == 1 ? computed_tone(out, n) : table_tone(out, n, sinebrojac);
}

// A pattern as its runs of alike units, tone and silence in turn.
const int MOST_UNITS = 32;  // of a pattern
struct pattern_runs {
    int count;                        // runs; the empty pattern has one of silence
    int tone_first;                   // 1 when the first run is tone
    unsigned char units[MOST_UNITS];  // of each run
    unsigned char start[MOST_UNITS];  // its first unit
};

pattern_runs runs_of(const char* pattern) {
    pattern_runs r = {0, pattern[0] == '1', {0}, {0}};
    for (int i = 0; pattern[i] && i < MOST_UNITS; i++) {
        if (i == 0 || pattern[i] != pattern[i - 1]) r.start[r.count++] = (unsigned char)i;
        r.units[r.count - 1]++;
    }
    if (r.count == 0) r = {1, 0, {1}, {0}};
    return r;
}

// The runs of every character's pattern, by the code's low six bits, and the longest run.
struct morse_runs {
    pattern_runs of[64];
    int longest;  // units
};
const morse_runs& character_runs() {
    static const morse_runs table = [] {
        morse_runs t;
        t.longest = 0;
        for (int c = 0; c < 64; c++) {
            t.of[c] = runs_of(MORSE[c]);
            for (int i = 0; i < t.of[c].count; i++) t.longest = std::max(t.longest, (int)t.of[c].units[i]);
        }
        return t;
    }();
    return table;
}

// A run is written as one copy of a fixed size, from the sine table or from silence, when
// every run fits in this many samples: a copy's length is then no branch to guess, and
// what it writes past its run the next run overwrites.
const int SHORT_RUN = 256;
struct quiet_run {
    unsigned char bytes[SHORT_RUN];
};
constexpr quiet_run make_quiet() {
    quiet_run q{};
    for (unsigned char& b : q.bytes) b = SILENCE;
    return q;
}
constexpr quiet_run QUIET = make_quiet();

// w bytes, a multiple of 16 that stays the same for a whole buffer.
inline void copy_fixed(unsigned char* out, const unsigned char* from, int w) {
#pragma GCC unroll 4
    for (int i = 0; i < w; i += 16) std::memcpy(out + i, from + i, 16);
}

// The runs of a whole message line, character after character, so that the fast speeds
// walk them in a circle without a step per character: a tone run and the silence after
// it as one step, a silence after silence as a step of no tone, so that a character
// starts a step. Made again whenever the line, its length or the element changes, as the
// keyer reads the line as it goes.
const int MOST_STEPS = LINE * MOST_UNITS;
struct line_step {
    uint16_t tone, quiet;  // samples
};
struct line_runs {
    char text[LINE];
    int end, element, count;
    line_step step[MOST_STEPS];
    unsigned char character[MOST_STEPS];  // of each step's first run, in the line
    unsigned char index[MOST_STEPS];      // of each step's first run, among its character's
    int first[LINE];                      // each character's first step
};
const line_runs& runs_of_line(const char* line, int end, int element) {
    static line_runs l = {};
    if (l.count && l.end == end && l.element == element && std::memcmp(l.text, line, (size_t)end) == 0) return l;
    const morse_runs& morse = character_runs();
    std::memcpy(l.text, line, (size_t)end);
    l.end = end;
    l.element = element;
    l.count = 0;
    for (int c = 0; c < end; c++) {
        const pattern_runs& runs = morse.of[(unsigned char)line[c] & 63];
        l.first[c] = l.count;
        for (int i = 0; i < runs.count; i++) {
            uint16_t k = (uint16_t)(runs.units[i] * element);
            bool tone = (runs.tone_first ^ i) & 1;
            if (!tone && i > 0) {  // the silence after a tone run
                l.step[l.count - 1].quiet = k;
                continue;
            }
            l.step[l.count] = {tone ? k : (uint16_t)0, tone ? (uint16_t)0 : k};
            l.character[l.count] = (unsigned char)c;
            l.index[l.count] = (unsigned char)i;
            l.count++;
        }
    }
    return l;
}

// The line's steps from step j on, each as two copies of w samples (W, when not 0, is w
// known to the compiler), from the sine table and from silence, while the buffer has
// room for both and the table's repetition w entries after `first`, the entry the next
// tone starts at: what a copy writes past its run the next one overwrites. Returns the
// samples written, leaves j at the step that follows and `first` below `length`, and sets
// `tones` when it wrote tone.
template <int W>
int walk_line(unsigned char* out, int n, const line_runs& l, int& j, int& first, int length, int w, int& tones) {
    const unsigned char* sinus = tx_sinus;
    int written = 0;
    while (n - written >= 2 * w && first + w <= TX_SINUS_SIZE) {
        line_step x = l.step[j];
        copy_fixed(out + written, sinus + first, W ? W : w);
        copy_fixed(out + written + x.tone, QUIET.bytes, W ? W : w);
        first += x.tone;
        first -= first >= length ? length : 0;
        tones |= x.tone;
        written += x.tone + x.quiet;
        j = j + 1 == l.count ? 0 : j + 1;
    }
    while (first >= length) first -= length;
    return written;
}

// The fast speeds, where a run's copy is a few stores, have theirs unrolled.
int walk_line(unsigned char* out, int n, const line_runs& l, int& j, int& first, int length, int w, int& tones) {
    switch (w) {
    case 16: return walk_line<16>(out, n, l, j, first, length, w, tones);
    case 32: return walk_line<32>(out, n, l, j, first, length, w, tones);
    case 48: return walk_line<48>(out, n, l, j, first, length, w, tones);
    case 64: return walk_line<64>(out, n, l, j, first, length, w, tones);
    default: return walk_line<0>(out, n, l, j, first, length, w, tones);
    }
}

// n keyer steps, as n calls of transmite() would give them. At a speed whose runs are
// short, from a character's start on, the line's runs are written while the buffer and
// the table have room for a step's copies; else, and for the rest, a run of alike units
// at a time, to its exact length: silence as a run, tone from the generator.
void keying(unsigned char* out, int n) {
    if (TX == TX_TUNE) {
        tone_run(out, n);
        return;
    }
    const char* line = txtext + (TX - 1) * LINE;
    const morse_runs& morse = character_runs();
    const int element = inima + 1, length_table = SINELENGHT;
    const int w = (morse.longest * element + 15) / 16 * 16;  // a short run's copy
    const bool walk = FPU != 1 && w <= SHORT_RUN;  // the line's runs, from the table
    int pos = TXpos, at = sinebrojac;
    const char* pattern = signs;
    unsigned char last = oldsine;
    // The pattern's runs, the run being keyed and its samples done.
    pattern_runs resumed = runs_of(pattern);
    const pattern_runs* runs = &resumed;
    int r = resumed.count, done = 0;
    if (TXsign != -1) {
        r = 0;
        while (r + 1 < resumed.count && resumed.start[r + 1] <= TXsign) r++;
        done = (TXsign - resumed.start[r]) * element + TXin;
        if (TXin >= element) {  // an element already past its length ends after one more sample
            bool tone = (resumed.tone_first ^ r) & 1;
            last = tone ? tone_run(out, 1) : (*out = SILENCE);
            at = sinebrojac;
            out++;
            n--;
            int sign = TXsign + 1;
            if (sign >= resumed.start[r] + resumed.units[r]) r++;
            done = r < resumed.count ? (sign - resumed.start[r]) * element : 0;
        }
    }
    while (n > 0) {
        if (r == runs->count) {
            int end = TXlen > 0 ? TXlen : SHOWN;
            int first = at + 1 >= length_table ? 0 : at + 1;
            if (walk && n >= 2 * w && first + w <= TX_SINUS_SIZE && end <= LINE && pos >= 0 && pos < end) {
                const line_runs& l = runs_of_line(line, end, element);
                int j = l.first[pos], tones = 0;
                int written = walk_line(out, n, l, j, first, length_table, w, tones);
                out += written;
                n -= written;
                int previous = j == 0 ? l.count - 1 : j - 1;
                if (tones) at = first == 0 ? length_table - 1 : first - 1;
                last = SILENCE;  // every step ends in silence, as every pattern does
                // Back to a character's run: the next one, or a character to fetch.
                int c = l.index[j] == 0 ? l.character[previous] : l.character[j];
                pattern = dobavi_sign((unsigned char)line[c]);
                runs = &morse.of[(unsigned char)line[c] & 63];
                r = l.index[j] == 0 ? runs->count : l.index[j];
                pos = c + 1 < end ? c + 1 : 0;
                done = 0;
                continue;
            }
            unsigned char c = (unsigned char)line[pos];
            pattern = dobavi_sign(c);
            runs = &morse.of[c & 63];
            pos = pos + 1 < end ? pos + 1 : (pos + 1) % end;
            r = 0;
        }
        bool tone = (runs->tone_first ^ r) & 1;
        int left = runs->units[r] * element - done;
        int k = left < n ? left : n;
        if (tone) {
            last = FPU == 1 ? computed_tone(out, k) : table_tone(out, k, at);
        } else {
            std::memset(out, SILENCE, (size_t)k);
            last = SILENCE;
        }
        out += k;
        n -= k;
        if (k == left) {
            r++;
            done = 0;
        } else {
            done += k;
        }
    }
    // Back to the keyer's own state: the unit and its sample, or a character to fetch.
    signs = pattern;
    oldsine = last;
    TXpos = pos;
    TXsign = r == runs->count ? -1 : runs->start[r] + done / element;
    TXin = r == runs->count ? 0 : done % element;
    sinebrojac = at;
}

}  // namespace

// The table is read from entry 1 after a rebuild, and entry 0 follows the last one.
unsigned char sine() {
    unsigned char s;
    return tone_run(&s, 1);
}

const char* dobavi_sign(unsigned char c) { return MORSE[c & 63]; }

// Keyer states, one step per sample:
//   TX 7 (tune)  -> tone, nothing else moves
//   TXsign -1    -> fetch character TXpos of the message, TXsign 0
//   element      -> tone or silence for inima + 1 samples, then the next element;
//                   past the pattern's end TXsign -1 again
// A line with no end marker (TXlen 0) is keyed as the 40 characters the panel shows.
unsigned char transmite() {
    unsigned char s;
    keying(&s, 1);
    return s;
}

// An idle keyer (TX 0, with a stream left open) fills silence rather than reading a line.
void puni_tx_signal(unsigned char* data) {
    if (TX < 1 || TX > TX_TUNE) {
        std::memset(data, SILENCE, (size_t)PLAYBUF);
        return;
    }
    int quiet = pauza <= 0 ? 0 : pauza < PLAYBUF ? (int)pauza : PLAYBUF;
    std::memset(data, SILENCE, (size_t)quiet);
    pauza -= quiet;
    if (PLAYBUF > quiet) keying(data + quiet, PLAYBUF - quiet);
}

// Modem control register: DTR and RTS follow the key, OUT1, OUT2 and loop-back keep
// their values. Data register: all eight lines.
void PTT(int status) {
    if (PTTActive == 0) return;
    if (TXPort >= 1 && TXPort <= LAST_COM) {
        uint16_t mcr = PTT_REGISTER[TXPort];
        uint8_t v = port_in(mcr) & (uint8_t)~MCR_DTR_RTS;
        if (status) v |= MCR_DTR_RTS;
        port_out(mcr, v);
    } else if (TXPort > LAST_COM && TXPort <= LAST_LPT) {
        port_out(PTT_REGISTER[TXPort], status ? 0xFF : 0x00);
    }
}

const char* ptt_open() {
    if (TXPort >= 1 && TXPort <= LAST_COM) return serial_attach(TXPort);
    if (TXPort > LAST_COM && TXPort <= LAST_LPT) return parallel_attach(TXPort - LAST_COM);
    return nullptr;
}
