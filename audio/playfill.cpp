#include "audio/playfill.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/buffers.h"
#include "core/settings.h"

int speed = 0, onspeed = 1;
int tone = 0, ontone = 1;
int vspeed = 0;
double mnozitelj[MNOZ_SIZE] = {0.0};
int mnoz_ima = 1;
int mnoz_brojac = 0;

namespace {

const double TWO_PI = 6.2831852;  // the table's own constant, not a more exact 2 pi

}  // namespace

// mnoz_ima in 80-bit arithmetic with the reciprocal first: at 44100 Hz and tone 3 the
// product falls just below 245 and the table gets 245 entries, not 246.
void playback_sine(int t) {
    long double reciprocal = 1.0L / (60 * t);
    mnoz_ima = (int)(DSP_SPEED * reciprocal + 1);
    long double step = (long double)TWO_PI / mnoz_ima;
    for (int n = 0; n < mnoz_ima; n++) mnozitelj[n] = (double)sinl(n * step);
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
