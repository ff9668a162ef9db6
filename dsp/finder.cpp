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
const double DUTY = 0.45;        // share of the time keyed text is key-down
const double BRIDGE_MS = 80;     // dips shorter than this (spaces of slow keying) stay in the ping
const double REENTER = 2;        // after a dip, a ping goes on only at this many times the noise level
const double TONE_S = 0.1;       // the tone is measured over at most this much of a ping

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
    for (size_t i = 0; i < len; i++) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / len);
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
    const size_t bridge = (size_t)(BRIDGE_MS / 1000 / frame_s);

    size_t f = 0, earliest = 0;  // frames before `earliest` belong to the ping found last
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
        auto holds = [&](size_t g, size_t below) { return over(g) >= (below ? REENTER : 1.0) * above; };
        for (size_t g = peak, below = 0; g-- > earliest && below < bridge;) {
            if (holds(g, below)) first = g, below = 0;
            else below++;
        }
        for (size_t g = peak + 1, below = 0; g < frames && below < bridge; g++) {
            if (holds(g, below)) last = g, below = 0;
            else below++;
        }
        f = last + 1;
        if (over(peak) < above) continue;
        earliest = last + 1;
        ping p;
        p.start = (first * hop + hop) * step;  // the middle of the first frame above
        p.width = std::min(n - p.start, (last - first + 1) * hop * step);
        if (p.width * 1000.0 < MIN_PING_MS * rate) continue;
        double loudest = 0;
        for (size_t g = first; g <= last; g++) loudest = std::max(loudest, over(g));
        p.peak_db = 10 * std::log10(loudest * pass_hz / 2500 / DUTY);
        size_t measured = std::min(p.width, (size_t)(TONE_S * rate));
        p.tone_hz = strongest_tone(samples + p.start, measured, rate, PASS_LO_HZ, PASS_HI_HZ).hz;
        found.push_back(p);
    }
    return found;
}
