#include "dsp/finder.h"

#include <algorithm>
#include <cmath>

#include "dsp/spectrum.h"

namespace {

const double WORK_RATE = 11025;  // Hz: faster recordings are summed down to about this first
const double CHANNEL_HZ = 172;   // bin width aimed at; a channel is three bins
const double DETECT_MS = 20;     // a channel's power is averaged over this to find a ping
const double EDGE_MS = 12;       // and the passband's over this to place its edges
const double BLOCK_S = 1;        // the noise floor is the median of block medians,
const int FLOOR_BLOCKS = 5;      // over this many blocks on either side
const double DETECT = 4;         // a channel at this many times its floor holds a ping
const double DUTY = 0.52;        // share of the time keyed calls, reports and groups are key-down
const double STRETCH = 0.865;    // a ping's stretch in the passband: where it stands above this share of the noise level
const double BRIDGE_MS = 80;     // dips shorter than this (spaces of slow keying) stay in the ping
const double REENTER = 2;        // after a dip, a ping goes on only at this many times the noise level
const double TONE_S = 0.1;       // the tone is measured over at most this much of a ping
const double LOOK_BEFORE_S = 0.2, LOOK_AFTER_S = 0.5;  // its narrow band is looked at this far around it
const double NARROW_MS = 5;      // the narrow band: the tone summed over this (about 200 Hz wide),
const double NARROW_HOP_MS = 1;  // every this often,
const double SMOOTH_MS = 10;     // its power averaged over this against keying and noise
const double FLOOR_SHARE = 0.95; // the median of a smoothed noise power is about this share of its mean
const double PRESENT = 3;        // at this many times the narrow band's noise the tone is still there
const double FIT_FROM = 20;      // the decay is fitted from where it was last this many times the end's level
const double FIT_MIN_MS = 8;     // over at least this
const double RISE_MS = 2;        // a sudden rise still takes this long from the noise to the middle of it
const double SLOW_RISE = 1.5;    // a rise that goes on to this many times its level is no sudden one

// Power per frame and channel, and its running noise floor.
struct grid {
    size_t frames, channels;
    std::vector<float> v;  // frames x channels
    float& at(size_t f, size_t c) { return v[f * channels + c]; }
};

// Centred moving average over the 2 * (m / 2) + 1 frames around each, channel by channel,
// in place: a ring keeps the frames that the average still needs after they are overwritten.
void smooth(grid& g, size_t m) {
    size_t half = m / 2, mask = 1;
    while (mask < 2 * half + 2) mask <<= 1;
    std::vector<float> ring(mask--);  // ring[f & mask]: frame f before it was overwritten
    for (size_t c = 0; c < g.channels; c++) {
        double sum = 0;
        for (size_t f = 0; f < std::min(half, g.frames); f++) sum += ring[f] = g.at(f, c);
        for (size_t f = 0; f < g.frames; f++) {
            size_t lo = f > half ? f - half : 0, hi = std::min(g.frames, f + half + 1);
            if (f + half < g.frames) sum += ring[(f + half) & mask] = g.at(f + half, c);
            if (f > half) sum -= ring[(f - half - 1) & mask];
            g.at(f, c) = (float)(sum / (double)(hi - lo));
        }
    }
}

double median(std::vector<float>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// One over the floor of each block and channel: the median of the block medians around it.
// A block's median is taken over every `stride`-th frame: neighbours of a smoothed power say
// little more.
grid inverse_floor(grid& g, size_t block, size_t stride) {
    size_t blocks = (g.frames + block - 1) / block;
    grid per_block = {blocks, g.channels, std::vector<float>(blocks * g.channels)};
    std::vector<float> tmp;
    for (size_t b = 0; b < blocks; b++)
        for (size_t c = 0; c < g.channels; c++) {
            tmp.clear();
            for (size_t f = b * block; f < std::min(g.frames, (b + 1) * block); f += stride) tmp.push_back(g.at(f, c));
            per_block.at(b, c) = (float)median(tmp);
        }
    grid floor = {blocks, g.channels, std::vector<float>(blocks * g.channels)};
    for (size_t b = 0; b < blocks; b++)
        for (size_t c = 0; c < g.channels; c++) {
            // Blocks of digital silence (a recording stopped early leaves them) hold no
            // noise to measure: left out, they cannot make the noise beside them a ping.
            tmp.clear();
            for (size_t j = b > (size_t)FLOOR_BLOCKS ? b - FLOOR_BLOCKS : 0; j < std::min(blocks, b + FLOOR_BLOCKS + 1); j++)
                if (per_block.at(j, c) > 0) tmp.push_back(per_block.at(j, c));
            floor.at(b, c) = 1 / std::max((float)median(tmp), 1e-9f);
        }
    return floor;
}

// The power of a tone at `hz` in a narrow band around it: |mean of x[i] e^(-j w i)|^2 over
// the `m` samples centred on each `hop`-th sample of x, into q. re and im are room for sums.
void narrow_power(const std::vector<double>& x, double hz, double work_rate, size_t m, size_t hop,
                  std::vector<double>& q, std::vector<double>& re, std::vector<double>& im) {
    // re, im: the sums of x e^(-j w i) over x[0 .. i), by a rotating phasor kept on the circle
    re.resize(x.size() + 1);
    im.resize(x.size() + 1);
    re[0] = im[0] = 0;
    double w = 2 * M_PI * hz / work_rate, cw = std::cos(w), sw = std::sin(w), pr = 1, pi = 0;
    for (size_t i = 0; i < x.size(); i++) {
        re[i + 1] = re[i] + x[i] * pr;
        im[i + 1] = im[i] - x[i] * pi;
        double r = pr * cw - pi * sw;
        pi = pr * sw + pi * cw;
        pr = r;
        if (i % 1024 == 0) {
            double len = std::sqrt(pr * pr + pi * pi);
            pr /= len, pi /= len;
        }
    }
    q.clear();
    for (size_t c = 0; c < x.size(); c += hop) {
        size_t lo = c > m / 2 ? c - m / 2 : 0, hi = std::min(x.size(), lo + m);
        double a = re[hi] - re[lo], b = im[hi] - im[lo];
        q.push_back((a * a + b * b) / ((double)m * (double)m));
    }
}

// The last look from k_peak on, going `way` (+1 or -1), at which the level stands at `above`:
// after a dip under it only a clear return carries the ping on, and a dip ends it once the
// tone has been gone (under `present`) for `bridge` looks.
size_t reach(const std::vector<double>& level, size_t k_peak, int way, size_t bridge, double above, double present) {
    size_t reached = k_peak, absent = 0;
    bool dipped = false;
    for (size_t k = k_peak + way; k < level.size() && absent < bridge; k += way) {  // -1 wraps past 0
        if (level[k] >= (dipped ? REENTER : 1.0) * above) {
            reached = k, absent = 0, dipped = false;
            continue;
        }
        dipped = true;
        absent = level[k] >= present ? 0 : absent + 1;
    }
    return reached;
}

// Where an averaged level of a tone that begins suddenly crosses `share` of the tone's level,
// in work samples after its beginning (negative: before it): the tone summed over `m`
// samples, its power averaged over the 2 * half + 1 looks `hop` samples apart around.
double step_crossing(double share, size_t m, size_t half, size_t hop) {
    auto rises = [&](double at) {
        double sum = 0;
        for (long j = -(long)half; j <= (long)half; j++) {
            double inside = std::clamp((at + (double)j * (double)hop + (double)m / 2) / (double)m, 0.0, 1.0);
            sum += inside * inside;
        }
        return sum / (double)(2 * half + 1);
    };
    double lo = -((double)m / 2 + (double)(half * hop)), hi = -lo;
    if (share >= 1) return hi;
    for (int i = 0; i < 30; i++) {
        double mid = (lo + hi) / 2;
        (rises(mid) < share ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Where a ping whose averaged level first reaches `above` at look k_first rose, in looks:
// a sudden rise (the level goes no higher later on) crosses that early by the averaging's
// spread, and is placed where it left the noise.
double rise_at(const std::vector<double>& level, size_t k_first, double above, size_t m, size_t half, size_t hop,
               double rise_looks) {
    double at = (double)k_first;
    if (k_first > 0 && level[k_first] > level[k_first - 1])
        at -= (level[k_first] - above) / (level[k_first] - level[k_first - 1]);
    size_t spread = (m + 2 * half * hop) / hop, n = level.size();
    double reached = 0, later = 0;  // over the spread after the crossing, and over the one after that
    for (size_t k = k_first; k < std::min(n, k_first + spread + 1); k++) reached = std::max(reached, level[k]);
    for (size_t k = k_first + spread; k < std::min(n, k_first + 2 * spread + 1); k++) later = std::max(later, level[k]);
    if (later < SLOW_RISE * reached) at -= step_crossing(above / reached, m, half, hop) / (double)hop + rise_looks;
    return at;
}

// The time constant of an exponential decay whose first moment over `span` looks, divided
// by its sum over them, is `mean`; 0 when that is no decay.
double decay_time(double mean, double span) {
    auto moment = [&](double tau) {
        double x = span / tau, e = std::exp(-x);
        return tau * (1 - e * (1 + x)) / (1 - e);
    };
    if (mean <= 0 || mean >= 0.49 * span) return 0;
    double lo = span * 1e-3, hi = span * 100;
    for (int i = 0; i < 40; i++) {
        double mid = std::sqrt(lo * hi);
        (moment(mid) < mean ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
}

// Where a ping whose averaged level last reaches `above` at look k_last ends, in looks: an
// exponential decay fitted to its tail (by the tail's sum and first moment, from where it
// last stood FIT_FROM times higher, or from its peak) crosses `above` there. Noise and
// keying move a single crossing; the fit sees the whole decay. A tail that fits no decay
// (fading) keeps the crossing.
double decay_end(const std::vector<double>& level, size_t k_peak, size_t k_last, double above, double min_looks) {
    double end = (double)k_last + 1;
    size_t k1 = k_last;
    while (k1 > k_peak && level[k1] < FIT_FROM * above) k1--;
    double crossing = end, fitted_over = crossing - (double)k1;
    for (int pass = 0; pass < 2 && end - (double)k1 >= min_looks; pass++) {
        size_t k2 = std::min(level.size(), k1 + (size_t)(2 * (end - (double)k1)));
        double sum = 0, moment = 0, span = (double)(k2 - k1);
        for (size_t k = k1; k < k2; k++) sum += level[k], moment += (double)(k - k1) * level[k];
        double tau = decay_time(sum > 0 ? moment / sum : 0, span);
        if (tau <= 0) break;
        double from = sum / (tau * (1 - std::exp(-span / tau)));  // the fit's level at k1
        if (from <= above) break;
        double fitted = (double)k1 + tau * std::log(from / above);
        if (fitted > (double)k2 || std::fabs(fitted - crossing) > fitted_over) break;
        end = fitted;
    }
    return end;
}

}  // namespace

std::vector<ping> find_pings(const uint8_t* samples, size_t n, unsigned rate) {
    std::vector<ping> found;
    if (rate == 0) return found;
    // Sum groups of `step` samples: a recording at 44100 Hz is looked at as 11025 Hz.
    size_t step = std::max<size_t>(1, (size_t)(rate / WORK_RATE));
    double work_rate = (double)rate / step;
    // x[0 .. count): the sums of `count` groups of `step` samples, from group m0 on.
    auto sum_groups = [&](double* x, size_t m0, size_t count) {
        const uint8_t* p = samples + m0 * step;
        const int silence = 128 * (int)step;
        for (size_t i = 0; i < count; i++) {
            int sum = 0;
            for (size_t j = 0; j < step; j++) sum += *p++;
            x[i] = sum - silence;
        }
    };
    size_t len = (size_t)1 << std::max(4L, std::lround(std::log2(work_rate / CHANNEL_HZ)));
    size_t hop = len / 2;
    if (n / step < len) return found;
    double bin_hz = work_rate / len;
    size_t k_lo = std::max<size_t>(1, (size_t)std::ceil(PASS_LO_HZ / bin_hz));
    size_t k_hi = std::min(len / 2 - 1, (size_t)std::floor(PASS_HI_HZ / bin_hz));
    if (k_lo > k_hi) return found;
    size_t channels = k_hi - k_lo + 1;
    double pass_hz = channels * bin_hz;  // a tone's power over the passband's noise in this width
    double frame_s = hop / work_rate;

    // Square-law power: each bin's narrow channel (it and its two neighbours) and the passband.
    size_t frames = (n / step - len) / hop + 1;
    grid detect = {frames, channels, std::vector<float>(frames * channels)};
    grid edge = {frames, 1, std::vector<float>(frames)};
    std::vector<double> window(len), x(len), frame(len), power(len / 2 + 1);
    double window_power = 0;
    for (size_t i = 0; i < len; i++) {
        window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / len);
        window_power += window[i] * window[i];
    }
    for (size_t f = 0; f < frames; f++) {
        // x: the frame's summed samples, the first half kept from the frame before
        size_t kept = f == 0 ? 0 : len - hop;
        std::copy(x.begin() + hop, x.end(), x.begin());
        sum_groups(x.data() + kept, f * hop + kept, len - kept);
        for (size_t i = 0; i < len; i++) frame[i] = window[i] * x[i];
        frame_power(frame.data(), len, power.data());
        double total = 0;
        for (size_t k = k_lo; k <= k_hi; k++) {
            detect.at(f, k - k_lo) = (float)(power[k - 1] + power[k] + power[k + 1]);
            total += power[k];
        }
        edge.at(f, 0) = (float)total;
    }
    size_t detect_frames = std::max<size_t>(1, (size_t)std::lround(DETECT_MS / 1000 / frame_s));
    size_t edge_frames = std::max<size_t>(1, (size_t)std::lround(EDGE_MS / 1000 / frame_s));
    smooth(detect, detect_frames);
    smooth(edge, edge_frames);
    size_t block = std::max<size_t>(1, (size_t)(BLOCK_S / frame_s));
    grid detect_floor = inverse_floor(detect, block, 2 * detect_frames);
    grid edge_floor = inverse_floor(edge, block, 2 * edge_frames);

    // Over the noise in 2500 Hz, key-down, as the passband's excess over its floor.
    auto over = [&](size_t f) { return edge.at(f, 0) * edge_floor.at(f / block, 0) - 1.0; };
    const double above = DUTY * 2500 / pass_hz;  // `over` at the noise level
    const double stretch = STRETCH * above;
    const size_t bridge = (size_t)(BRIDGE_MS / 1000 / frame_s);

    size_t f = 0, earliest = 0;  // frames before `earliest` belong to the ping found last

    // The ends of a ping found in frames first .. last, placed in a narrow band around its
    // tone, where the noise lies far under the noise in 2500 Hz: the band's power over its
    // noise, scaled to `over` by the two's sums over the ping, at `above` (its start, and its
    // end by the decay fitted to its tail). Dips of it (keying, fading) end the ping only when
    // the tone is gone from the narrow band for longer than a bridge.
    const size_t work_n = n / step, m = (size_t)std::lround(NARROW_MS / 1000 * work_rate);
    const size_t narrow_hop = std::max<size_t>(1, (size_t)std::lround(NARROW_HOP_MS / 1000 * work_rate));
    std::vector<double> x_near, q, level, sums, re, im;  // kept from ping to ping
    auto place_edges = [&](ping& p, size_t first, size_t& last) {
        size_t c_first = (first + 1) * hop, c_last = (last + 1) * hop;  // centres of the frames, work samples
        size_t look_before = (size_t)(LOOK_BEFORE_S * work_rate), look_after = (size_t)(LOOK_AFTER_S * work_rate);
        size_t r0 = std::max(c_first > look_before ? c_first - look_before : 0, earliest * hop);
        size_t r1 = std::min(work_n, c_last + look_after);
        x_near.resize(r1 - r0);
        sum_groups(x_near.data(), r0, x_near.size());
        narrow_power(x_near, p.tone_hz, work_rate, m, narrow_hop, q, re, im);
        auto centre = [&](size_t k) { return r0 + k * narrow_hop; };
        // Its noise: the noise floor of the detecting channel at the tone, as power in the
        // narrow band (the channel sums three bins of a Hann window; the floor is a median).
        size_t c = (size_t)std::clamp(std::lround(p.tone_hz / bin_hz) - (long)k_lo, 0L, (long)channels - 1);
        double q_noise = 1 / detect_floor.at(first / block, c) / (3 * window_power * FLOOR_SHARE) / (double)m;
        // The narrow band sees only a share of a keyed tone's power (its keying spreads it):
        // the passband's sum over the ping tells how much.
        double sum_over = 0, sum_narrow = 0;
        for (size_t g = first; g <= last; g++) sum_over += over(g) * (double)hop;
        size_t k_peak = 0;
        double best = -1;
        for (size_t k = 0; k < q.size(); k++)
            if (centre(k) + hop / 2 >= c_first && centre(k) < c_last + hop / 2) {
                sum_narrow += (q[k] - q_noise) * (double)narrow_hop;
                if (q[k] > best) best = q[k], k_peak = k;
            }
        if (sum_over <= 0 || sum_narrow <= 0) return;
        double scale = sum_over / sum_narrow;
        // The level on `over`'s scale, averaged over SMOOTH_MS.
        size_t half = (size_t)(SMOOTH_MS / NARROW_HOP_MS / 2);
        level.resize(q.size());
        sums.resize(q.size() + 1);
        sums[0] = 0;
        for (size_t k = 0; k < q.size(); k++) sums[k + 1] = sums[k] + q[k] - q_noise;
        for (size_t k = 0; k < q.size(); k++) {
            size_t lo = k > half ? k - half : 0, hi = std::min(q.size(), k + half + 1);
            level[k] = (sums[hi] - sums[lo]) / (double)(hi - lo) * scale;
        }
        if (level[k_peak] < above) return;  // not there at the noise level: the passband's ends stay
        const double present = PRESENT * q_noise * scale;
        size_t narrow_bridge = (size_t)(BRIDGE_MS / NARROW_HOP_MS);
        size_t k_first = reach(level, k_peak, -1, narrow_bridge, above, present);
        size_t k_last = reach(level, k_peak, +1, narrow_bridge, above, present);
        double rise_looks = RISE_MS / NARROW_HOP_MS, fit_looks = FIT_MIN_MS / NARROW_HOP_MS;
        double first_at = rise_at(level, k_first, above, m, half, narrow_hop, rise_looks);
        double end_k = decay_end(level, k_peak, k_last, above, fit_looks);
        long start_at = std::lround((double)r0 + first_at * (double)narrow_hop);
        size_t start = (size_t)std::clamp(start_at, (long)r0, (long)centre(k_last));
        size_t end = std::min(work_n, (size_t)std::lround((double)r0 + end_k * (double)narrow_hop));
        p.start = start * step;
        p.width = (std::max(end, start + 1) - start) * step;
        last = std::max(last, end / hop);
    };
    while (f < frames) {
        float strongest = 0;
        const float* power_at = &detect.at(f, 0);
        const float* inverse = &detect_floor.at(f / block, 0);
        for (size_t c = 0; c < channels; c++) strongest = std::max(strongest, power_at[c] * inverse[c]);
        if (strongest < DETECT) {
            f++;
            continue;
        }
        // The ping is the stretch around its loudest frame near here that stays above the
        // noise but for short dips.
        size_t peak = f;
        for (size_t g = f; g < std::min(frames, f + bridge); g++)
            if (over(g) > over(peak)) peak = g;
        size_t first = peak, last = peak;
        // After a dip, only a clear return carries the ping on: noise near the level does not.
        auto holds = [&](size_t g, size_t below) { return over(g) >= (below ? REENTER : 1.0) * stretch; };
        for (size_t g = peak, below = 0; g-- > earliest && below < bridge;) {
            if (holds(g, below)) first = g, below = 0;
            else below++;
        }
        for (size_t g = peak + 1, below = 0; g < frames && below < bridge; g++) {
            if (holds(g, below)) last = g, below = 0;
            else below++;
        }
        f = last + 1;
        if (over(peak) < stretch) continue;
        ping p;
        p.start = (first * hop + hop) * step;  // the middle of the first frame above
        p.width = std::min(n - p.start, (last - first + 1) * hop * step);
        if (p.width * 1000.0 < MIN_PING_MS * rate) {
            earliest = last + 1;
            continue;
        }
        double loudest = 0;
        for (size_t g = first; g <= last; g++) loudest = std::max(loudest, over(g));
        p.peak_db = 10 * std::log10(loudest * pass_hz / 2500 / DUTY);
        size_t measured = std::min(p.width, (size_t)(TONE_S * rate));
        p.tone_hz = strongest_tone(samples + p.start, measured, rate, PASS_LO_HZ, PASS_HI_HZ).hz;
        place_edges(p, first, last);
        earliest = f = last + 1;
        found.push_back(p);
    }
    return found;
}
