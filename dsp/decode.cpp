#include "dsp/decode.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "dsp/morse.h"

// How it reads:
//   1. mix the tone down to 0 Hz and keep running sums, so that the sum of the signal over
//      any stretch (the matched filter of a keyed tone) costs two look-ups;
//   2. measure the unit grid (length and phase): every edge of keyed Morse falls on the
//      grid, so the edge strength's Fourier sum peaks at the grid's rate, and its angle
//      places the grid; the strongest peaks and their harmonics are the candidates;
//   3. score every element of every character at every unit of each candidate grid against
//      "no tone" (log-likelihood ratio of a tone of the local amplitude in the measured
//      noise) and choose the best sequence of characters by dynamic programming;
//   4. where a unit spans a few tone cycles, measure each grid's amplitude again from the
//      elements it read, on a slope, and read once more, as a slow letter decays by dB;
//   5. keep the grid whose best sequence scores highest, measure the amplitude again from
//      the elements it read, and read once more.

namespace {

using cplx = std::complex<double>;

const double PI = 3.14159265358979323846;
const double SPEED_RANGE = 0.5;     // the speed may be found this far (relative) from the seed
const int PEAKS = 4;                // grid rates taken from the edge spectrum
const int PHASE_STEPS = 16;         // phases tried across one unit
const double CHAR_COST = 3.0;       // log-likelihood a character must win to be read
const double MIN_UNIT_SNR = 3.0;    // the weakest tone assumed: unit energy / noise density
const double PRESENT_SNR = 2.5;     // below this unit energy / noise density nowhere: no tone
const double STRONG_UNIT_SNR = 16;  // a unit this strong (energy / noise density) holds tone
const int AMP_WINDOW = 12;          // units either side over which the amplitude is measured
const int REACH = 6;                // units beyond the first and last tone found still read
const double ON_QUANTILE = 0.7;     // share of a window below its tone level
const double NOISE_QUANTILE = 0.2;  // share of the units taken as noise alone at first
const int WORD_GAP = 2;             // extra silent units read as a blank between words
// Tone cycles a unit must span for each grid to be read twice and the amplitude to follow a
// slope. At shorter units 16000 lpm letters came out worse so: an element of a cycle or less
// still holds the tone's image at twice its frequency in its mixed-down sum, a rough measure
// of its amplitude.
const double SLOPED_CYCLES = 2;

// A character's elements, in units from its start, and its whole length with the gap.
struct pattern {
    char c;
    int on_at[8], on_len[8], elements;
    int length;
};

std::vector<pattern> make_patterns() {
    std::vector<pattern> out;
    for (int i = 0; i < 64; i++) {
        const char* p = MORSE[i];
        if (!std::strchr(p, '1')) continue;
        pattern q{};
        q.c = (char)(i < 32 ? '@' + i : i);
        int n = (int)std::strlen(p);
        for (int u = 0; u < n;) {
            if (p[u] != '1') {
                u++;
                continue;
            }
            int v = u;
            while (v < n && p[v] == '1') v++;
            q.on_at[q.elements] = u;
            q.on_len[q.elements] = v - u;
            q.elements++;
            u = v;
        }
        q.length = n;
        out.push_back(q);
    }
    return out;
}

const std::vector<pattern>& patterns() {
    static const std::vector<pattern> table = make_patterns();
    return table;
}

// Running sums of the signal mixed down from the tone: sums[n] = Σ_{i<n} (x_i − 128)·e^{−jωi}.
std::vector<cplx> mixed_sums(const unsigned char* s, size_t n, int rate, double tone) {
    std::vector<cplx> sums(n + 1);
    double w = 2 * PI * tone / rate;
    for (size_t i = 0; i < n; i++) {
        double a = w * (double)i;
        sums[i + 1] = sums[i] + ((double)s[i] - 128.0) * cplx(std::cos(a), -std::sin(a));
    }
    return sums;
}

// The running sum at a fractional sample position, between its two neighbours.
cplx sum_at(const std::vector<cplx>& sums, double t) {
    double last = (double)(sums.size() - 1);
    if (t <= 0) return sums[0];
    if (t >= last) return sums.back();
    size_t i = (size_t)t;
    double f = t - (double)i;
    return sums[i] + f * (sums[i + 1] - sums[i]);
}

double log_i0(double x) {
    if (x < 15) return std::log(std::cyl_bessel_i(0.0, x));
    return x - 0.5 * std::log(2 * PI * x) + std::log1p(1 / (8 * x));
}

struct grid {
    double unit, phase;  // samples; the first unit starts at `phase`
};

// The edge strength: the change of the tone's magnitude between the windows just before and
// just after each point, every `step` samples.
struct edges {
    std::vector<double> strength;
    size_t step;
};

edges edge_strength(const std::vector<cplx>& sums, double unit_lo) {
    size_t n = sums.size() - 1;
    size_t half = std::max<size_t>(1, (size_t)std::lround(unit_lo / 2));
    size_t step = std::max<size_t>(1, half / 3);
    edges e{{}, step};
    if (n < 2 * half + step) return e;
    size_t count = (n - 2 * half) / step;
    e.strength.resize(count);
    double mean = 0;
    for (size_t j = 0; j < count; j++) {
        size_t t = half + j * step;
        double before = std::abs(sums[t] - sums[t - half]);
        double after = std::abs(sums[t + half] - sums[t]);
        e.strength[j] = std::fabs(after - before);
        mean += e.strength[j];
    }
    mean /= (double)count;
    for (size_t j = 0; j < count; j++) {
        double hann = 0.5 - 0.5 * std::cos(2 * PI * (j + 0.5) / (double)count);
        e.strength[j] = (e.strength[j] - mean) * hann;
    }
    return e;
}

// Fourier sum of the edge strength at `rate` cycles per sample; edge j stands at
// half + j·step, which the caller adds back through `origin`.
cplx edge_sum(const edges& e, double f) {
    cplx acc = 0, ph = 1;
    cplx rot = std::polar(1.0, -2 * PI * f * (double)e.step);
    for (size_t j = 0; j < e.strength.size(); j++) {
        acc += e.strength[j] * ph;
        ph *= rot;
        if ((j & 255) == 255) ph /= std::abs(ph);
    }
    return acc;
}

// The phase, near the edges' estimate, at which the units hold the most energy: a unit
// that straddles an edge holds less than one that lies within an element.
double best_phase(const std::vector<cplx>& sums, double unit, double around) {
    double best = around, most = -1;
    for (int i = -PHASE_STEPS / 2; i < PHASE_STEPS / 2; i++) {
        double phase = around + unit * i / PHASE_STEPS;
        phase = std::fmod(phase + 2 * unit, unit);
        double energy = 0;
        for (double t = phase; t + unit <= (double)(sums.size() - 1); t += unit)
            energy += std::norm(sum_at(sums, t + unit) - sum_at(sums, t));
        if (energy > most) most = energy, best = phase;
    }
    return best;
}

// The candidate grids: the strongest peaks of the edge spectrum within the speed range,
// each refined, with the harmonics of the strongest one.
std::vector<grid> candidate_grids(const std::vector<cplx>& sums, double unit_seed) {
    double unit_lo = unit_seed / (1 + SPEED_RANGE), unit_hi = unit_seed / (1 - SPEED_RANGE);
    edges e = edge_strength(sums, unit_lo);
    std::vector<grid> out;
    if (e.strength.empty()) return out;
    double span = (double)(e.strength.size() * e.step);
    double f_lo = 1 / unit_hi, f_hi = 1 / unit_lo, df = 1 / (2 * span);
    std::vector<std::pair<double, double>> scan;  // (frequency, magnitude)
    for (double f = f_lo; f <= f_hi; f += df) scan.push_back({f, std::abs(edge_sum(e, f))});
    std::vector<std::pair<double, double>> peaks;
    for (size_t i = 0; i < scan.size(); i++) {
        bool left = i == 0 || scan[i].second >= scan[i - 1].second;
        bool right = i + 1 == scan.size() || scan[i].second > scan[i + 1].second;
        if (left && right) peaks.push_back({scan[i].second, scan[i].first});
    }
    std::sort(peaks.rbegin(), peaks.rend());
    if ((int)peaks.size() > PEAKS) peaks.resize(PEAKS);
    std::vector<double> rates;
    for (auto& p : peaks) rates.push_back(p.second);
    if (!peaks.empty()) {
        double f = peaks[0].second;
        for (double h : {0.5, 2.0, 1.0 / 3, 3.0})
            if (f * h >= f_lo && f * h <= f_hi) rates.push_back(f * h);
    }
    double origin = (double)std::max<size_t>(1, (size_t)std::lround(unit_lo / 2));
    for (double f : rates) {
        // Golden-section search over one scan step either side.
        double a = f - df, b = f + df;
        const double g = 0.6180339887;
        for (int it = 0; it < 20; it++) {
            double c = b - g * (b - a), d = a + g * (b - a);
            if (std::abs(edge_sum(e, c)) > std::abs(edge_sum(e, d)))
                b = d;
            else
                a = c;
        }
        double fr = (a + b) / 2;
        double unit = 1 / fr;
        double angle = std::arg(edge_sum(e, fr));
        double phase = origin - angle / (2 * PI * fr);
        phase = std::fmod(phase, unit);
        if (phase < 0) phase += unit;
        out.push_back({unit, best_phase(sums, unit, phase)});
    }
    return out;
}

// Noise power per sample, from the quietest windows of half the shortest unit, but of two
// tone cycles at least, where mixed-down noise is as strong in both parts: one figure for
// every grid, so that their scores compare.
double noise_power(const std::vector<cplx>& sums, double unit_lo, double cycle) {
    size_t n = sums.size() - 1;
    size_t w = std::max<size_t>(2, (size_t)std::max(unit_lo / 2, 2 * cycle));
    std::vector<double> p;
    for (size_t t = 0; t + w <= n; t += w) p.push_back(std::norm(sums[t + w] - sums[t]));
    if (p.empty()) return 1e-9;
    size_t q = (size_t)(NOISE_QUANTILE * (double)(p.size() - 1));
    std::nth_element(p.begin(), p.begin() + q, p.end());
    return std::max(1e-9, p[q] / (-std::log(1 - NOISE_QUANTILE)) / (double)w);
}

struct reading {
    double score = -1e300;
    std::string text;
    std::vector<float> confidence;
    std::vector<int> unit_at;  // the character's first unit
    std::vector<int> char_of;  // index into patterns, -1 for a blank
};

// One grid's statistics and its best reading.
struct grid_reader {
    const std::vector<cplx>& sums;
    grid g;
    int units = 0;
    double noise = 0;          // noise power per sample
    std::vector<double> amp2;  // tone power per sample, by unit
    double strongest = 0;      // the most unit energy / noise density measured
    std::vector<char> present; // by unit: within the tone's extent

    grid_reader(const std::vector<cplx>& s, grid gr) : sums(s), g(gr) {
        units = (int)std::floor(((double)(s.size() - 1) - g.phase) / g.unit);
        if (units < 0) units = 0;
    }
    cplx element(int k, int len) const {
        return sum_at(sums, g.phase + (k + len) * g.unit) - sum_at(sums, g.phase + k * g.unit);
    }
    double unit_power(int k) const { return std::norm(element(k, 1)); }

    // Amplitude from the upper share of a window of units around each.
    void measure_first(double noise_power) {
        noise = noise_power;
        std::vector<double> p(units);
        for (int k = 0; k < units; k++) p[k] = unit_power(k);
        amp2.assign(units, 0);
        std::vector<double> win;
        for (int k = 0; k < units; k++) {
            win.assign(p.begin() + std::max(0, k - AMP_WINDOW),
                       p.begin() + std::min(units, k + AMP_WINDOW + 1));
            size_t r = (size_t)(ON_QUANTILE * (double)(win.size() - 1));
            std::nth_element(win.begin(), win.begin() + r, win.end());
            amp2[k] = (win[r] - noise * g.unit) / (g.unit * g.unit);
        }
        // The tone's extent: from the first unit whose window found it, or that is strong by
        // itself, to the last, and the window's reach beyond, where a ping's rise or fall holds
        // too little of it to show. Just after a sharp rise the window holds mostly the noise
        // before it, and a letter whose first marks fell outside was read into the next one.
        int first = units, last = -1;
        for (int k = 0; k < units; k++) {
            strongest = std::max(strongest, amp2[k] * g.unit / noise);
            if (amp2[k] * g.unit / noise >= PRESENT_SNR || p[k] / (noise * g.unit) >= STRONG_UNIT_SNR)
                first = std::min(first, k), last = k;
        }
        present.assign(units, 0);
        for (int k = std::max(0, first - REACH); k < std::min(units, last + REACH + 1); k++) present[k] = 1;
        floor_amplitude();
    }

    // A fixed floor, not a share of the strongest power: a ping decays, and its last letters
    // stand 10 dB and more under its first.
    void floor_amplitude() {
        double least = MIN_UNIT_SNR * noise / g.unit;
        for (double& a2 : amp2) a2 = std::max(a2, least);
    }

    // Amplitude again from the elements read, and with `with_noise` the noise from the units
    // well clear of them. An underdense ping decays exponentially, at slow speeds by several
    // dB within a letter: with `sloped`, at each unit a straight line is fitted to the log
    // amplitudes of the elements around it, its value kept within theirs; else their mean.
    void measure_again(const reading& r, bool with_noise, bool sloped) {
        const auto& pats = patterns();
        std::vector<char> on(units + 2, 0);
        struct line_fit {  // weighted sums of x, y = log amplitude, a2, and the range of y
            double w = 0, wx = 0, wxx = 0, wy = 0, wxy = 0, wa2 = 0, lo = 1e300, hi = -1e300;
        };
        std::vector<line_fit> fit(units);
        double least = MIN_UNIT_SNR * noise / g.unit;
        for (size_t i = 0; i < r.char_of.size(); i++) {
            if (r.char_of[i] < 0) continue;
            const pattern& p = pats[r.char_of[i]];
            for (int e = 0; e < p.elements; e++) {
                int k = r.unit_at[i] + p.on_at[e], len = p.on_len[e];
                if (k + len > units) continue;
                for (int u = k; u < k + len; u++) on[u] = 1;
                double m = len * g.unit;
                double a2 = (std::norm(element(k, len)) - noise * m) / (m * m);
                double y = std::log(std::max(least, a2));
                double mid = k + len / 2.0;
                for (int u = std::max(0, (int)mid - AMP_WINDOW); u < std::min(units, (int)mid + AMP_WINDOW + 1); u++) {
                    double x = mid - (u + 0.5);
                    // On a slope, each element weighs by its SNR too: the log of a weak one's
                    // power is rough, and an element read wrongly in noise would drag the line.
                    double w = m / (1.0 + std::fabs(x)) * (sloped ? std::exp(y) * m / noise : 1.0);
                    line_fit& f = fit[u];
                    f.w += w, f.wx += w * x, f.wxx += w * x * x, f.wy += w * y, f.wxy += w * x * y, f.wa2 += w * a2;
                    f.lo = std::min(f.lo, y), f.hi = std::max(f.hi, y);
                }
            }
        }
        // The median of the quiet units, where the first figure counted tone in by mistake.
        std::vector<double> quiet;
        for (int k = 0; k < units; k++)
            if (!on[k] && !(k > 0 && on[k - 1]) && !on[k + 1]) quiet.push_back(unit_power(k));
        if (with_noise && quiet.size() >= 8) {
            std::nth_element(quiet.begin(), quiet.begin() + quiet.size() / 2, quiet.end());
            noise = std::min(noise, std::max(1e-9, quiet[quiet.size() / 2] / std::log(2.0) / g.unit));
        }
        for (int k = 0; k < units; k++) {
            const line_fit& f = fit[k];
            if (f.w <= 0 || !sloped) {
                amp2[k] = f.w > 0 ? f.wa2 / f.w : 0;
                continue;
            }
            double det = f.w * f.wxx - f.wx * f.wx, y = f.wy / f.w;
            if (det > 1e-6 * f.w * f.w) y = std::clamp((f.wy * f.wxx - f.wx * f.wxy) / det, f.lo, f.hi);
            amp2[k] = std::exp(y);
        }
        floor_amplitude();
    }

    // Log-likelihood ratio of a tone element of `len` units at unit k against silence.
    double element_score(int k, int len) const {
        if (k + len > units) return 0;
        double a2 = amp2[std::min(units - 1, k + len / 2)];
        double a = std::sqrt(a2);
        double m = len * g.unit;
        return log_i0(2 * a * std::abs(element(k, len)) / noise) - a2 * m / noise;
    }

    reading read() const {
        const auto& pats = patterns();
        reading out;
        if (units <= 0) return out;
        std::vector<double> dot(units), dash(units);
        for (int k = 0; k < units; k++) {
            dot[k] = element_score(k, 1);
            dash[k] = element_score(k, 3);
        }
        // A character is read only where some of its marks stand in tone: noise before the
        // ping's rise and after its fall reads as stray letters otherwise.
        auto char_score = [&](const pattern& p, int k) {
            double s = -CHAR_COST;
            bool heard = false;
            for (int e = 0; e < p.elements; e++) {
                int u = k + p.on_at[e];
                if (u + p.on_len[e] > units) return -1e300;
                for (int v = u; v < u + p.on_len[e]; v++) heard = heard || present[v];
                s += p.on_len[e] == 1 ? dot[u] : p.on_len[e] == 3 ? dash[u] : element_score(u, p.on_len[e]);
            }
            return heard ? s : -1e300;
        };
        int longest = 0;
        for (auto& p : pats) longest = std::max(longest, p.length);
        int end = units + 3;  // a last character's closing gap may run past the stretch
        std::vector<double> best(end + longest + 1, -1e300);
        std::vector<int> from(best.size(), -1), chosen(best.size(), -1);
        best[0] = 0;
        for (int k = 0; k < end; k++) {
            if (best[k] <= -1e299) continue;
            if (best[k] > best[k + 1]) {
                best[k + 1] = best[k];
                from[k + 1] = k;
                chosen[k + 1] = -1;
            }
            if (k >= units) continue;
            for (size_t c = 0; c < pats.size(); c++) {
                double s = char_score(pats[c], k);
                if (s <= -1e299) continue;
                int to = k + pats[c].length;
                if (to > end) to = end;
                if (best[k] + s > best[to]) {
                    best[to] = best[k] + s;
                    from[to] = k;
                    chosen[to] = (int)c;
                }
            }
        }
        out.score = best[end];
        std::vector<std::pair<int, int>> path;  // (first unit, pattern)
        for (int k = end; k > 0 && from[k] >= 0; k = from[k])
            if (chosen[k] >= 0) path.push_back({from[k], chosen[k]});
        std::reverse(path.begin(), path.end());
        int last_end = -1;
        for (auto& [k, c] : path) {
            if (last_end >= 0 && k - last_end >= WORD_GAP) {
                out.text += ' ';
                out.confidence.push_back(1);
                out.unit_at.push_back(last_end);
                out.char_of.push_back(-1);
            }
            // Against the best other character that fits in its place, or none.
            double mine = char_score(pats[c], k), other = 0;
            for (size_t o = 0; o < pats.size(); o++)
                if ((int)o != c && pats[o].length <= pats[c].length)
                    other = std::max(other, char_score(pats[o], k));
            out.text += pats[c].c;
            out.confidence.push_back((float)(1 / (1 + std::exp(-(mine - other)))));
            out.unit_at.push_back(k);
            out.char_of.push_back(c);
            last_end = k + pats[c].length;
        }
        return out;
    }
};

}  // namespace

cw_decoded cw_decode(const unsigned char* samples, size_t count, int rate, double tone,
                     double seed_lpm) {
    cw_decoded out;
    if (!samples || count == 0 || rate <= 0 || seed_lpm <= 0) return out;
    std::vector<cplx> sums = mixed_sums(samples, count, rate, tone);
    double unit_seed = 6.0 * rate / seed_lpm;
    std::vector<grid> grids = candidate_grids(sums, unit_seed);
    double noise = noise_power(sums, unit_seed / (1 + SPEED_RANGE), tone > 0 ? rate / tone : 0);
    reading best;
    grid best_grid{};
    for (const grid& g : grids) {
        grid_reader r(sums, g);
        if (r.units < 4) continue;
        r.measure_first(noise);
        if (r.strongest < PRESENT_SNR) continue;
        // Read twice, the second time at the amplitude of the elements first read: the first
        // measure lags a fast decay, and a grid is judged by what it reads at its best.
        if (g.unit * tone / rate >= SLOPED_CYCLES) r.measure_again(r.read(), false, true);
        reading got = r.read();
        if (got.score > best.score) {
            best = got;
            best_grid = g;
        }
    }
    if (best.score <= -1e299) return out;
    grid_reader r(sums, best_grid);
    r.measure_first(noise);
    r.measure_again(best, true, best_grid.unit * tone / rate >= SLOPED_CYCLES);
    reading again = r.read();
    out.text = again.text;
    out.confidence = again.confidence;
    for (int k : again.unit_at)
        out.at.push_back((size_t)std::max(0.0, std::round(best_grid.phase + k * best_grid.unit)));
    out.unit = best_grid.unit;
    out.speed = 6.0 * rate / best_grid.unit;
    return out;
}
