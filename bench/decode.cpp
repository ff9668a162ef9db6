// The HSCW decoder scored against the simulated band's truth.
//
// For 11025 Hz and 44100 Hz and each speed (1000, 2000, 6000, 10000, 16000 lpm): underdense
// pings 0.3 s above the noise, of peak SNR from 0 to +30 dB in 2500 Hz, carrying random
// five-character groups, one every 1.5 s in the band's noise. The peaks are drawn more often
// the higher they lie (density rising evenly with the dB figure), as a ping's letters spread
// from its peak down to the noise and the strong steps would hold few letters otherwise;
// pings are added until a speed holds 6000 letters and every step up to +24..+26 dB holds
// 200 (see the 5 % rule below). The seed speed is 20 % off, slow and fast in turn.
//   truth-positioned: the decoder reads each ping from 50 ms before its rise to 50 ms after
//     its fall, at the truth's tone;
//   finder-positioned: the ping finder searches the whole buffer, and the decoder reads each
//     ping found, at the finder's tone, 50 ms either side; a truth ping is read in the found
//     ping that overlaps it most, and a missed one loses all its letters.
// A ping's truth is what a perfect receiver reads in it (the band's truth: the letters whose
// marks all lie above the noise). A ping decays, so its letters stand at different SNRs, and
// every table comes in two views, in steps of 2 dB: each truth letter counted at its own SNR,
// that of its weakest mark, and at its ping's peak SNR (signal over noise power in 2500 Hz
// at the ping's peak), where a ping's weak last letters count at its strong first one's.
// What the decoder read (its letters that start within the ping's time above the noise, from
// two units before its rise to one before its fall) is aligned with the truth by edit distance: a letter read wrong or missed is an error of that
// letter, a letter read in excess one of the truth letter where it stands. Then the 5 %
// figure beside its target: the lowest step from which every step above it that holds 200
// letters or more stays at 5 % or under (a step with fewer is shown but not judged, as one
// error in a handful of letters says nothing). Last, the time to find and read every ping of
// a full 155 s main buffer at 44100 Hz on one core, and of a 0.5 s spectrum. The cells of the
// tables are computed on threads of their own; the times on this one.
//
// Usage: decode [SEED]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/decode.h"
#include "dsp/finder.h"
#include "dsp/spectrum.h"
#include "platform/capture_sim.h"

namespace {

const double NOISE_2500 = 4.0;  // the band's noise power in 2500 Hz, sample units squared
const double WIDTH = 0.3;       // s above the noise
const double SLOT = 1.5;        // s of band a ping
const double MARGIN = 0.05;     // s of noise either side of what the decoder reads
const double SEED_OFF = 0.2;    // the seed speed's error
const size_t LETTERS = 6000;    // a speed's pings carry at least this many
const size_t JUDGED = 200;      // a step with this many letters is judged by the 5 % rule
const int FILLED_TOP = 24;      // dB: steps up to the one from here are filled to JUDGED
const size_t MAX_PINGS = 20000; // a speed's pings at most, should the steps not fill
const double PEAK_LO = 0, PEAK_HI = 30;  // dB, the pings' peak SNR
const int SNR_LO = 0, SNR_HI = 28, SNR_STEP = 2;  // the letters' SNR, by steps
const double SPEEDS[] = {1000, 2000, 6000, 10000, 16000};
const int N_SPEEDS = 5;
// The SNR at which the character error rate falls to 5 %: targets by speed.
const double TARGET_DB[] = {2, 5, 10, 14, 20};
const double REFERENCE_DB[] = {5, 8, 13, 17, NAN};  // a plain matched filter, position and tone given

struct truth_ping {
    size_t start, width;  // samples above the noise
    double tone;
    std::string text;            // letters only
    std::vector<double> snr_db;  // of each letter's weakest mark
    double peak_db;              // the ping's peak
};

struct cell {
    std::vector<uint8_t> samples;
    std::vector<truth_ping> truth;
    std::vector<double> seeds;  // seed speed of each ping
};

std::string groups(std::mt19937& rng, size_t letters) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    while (out.size() < letters) {
        if (!out.empty()) out += ' ';
        for (int i = 0; i < 5; i++) out += ALPHABET[rng() % 36];
    }
    return out;
}

int step_of(double snr_db) { return (int)std::floor((snr_db - SNR_LO) / SNR_STEP); }

// Pings of one speed, each in a slot of its own, drawn as the band draws an underdense one
// of the given width, until there are LETTERS letters and JUDGED in every step up to
// FILLED_TOP's.
cell make_cell(unsigned rate, double lpm, unsigned seed) {
    std::mt19937 rng(seed);
    sim_noise noise;
    sim_noise_init(noise, rate, NOISE_2500);
    cell c;
    size_t slot = (size_t)(SLOT * rate);
    size_t letters = 0;
    std::vector<size_t> in_step(step_of(FILLED_TOP) + 1, 0);
    auto filled = [&] {
        return letters >= LETTERS && *std::min_element(in_step.begin(), in_step.end()) >= JUDGED;
    };
    for (size_t n = 0; n < MAX_PINGS && !filled(); n++) {
        sim_ping p = {};
        p.kind = PING_UNDERDENSE;
        p.start = 0.5;
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        p.peak = std::pow(10.0, (PEAK_LO + (PEAK_HI - PEAK_LO) * std::sqrt(u)) / 10);
        p.rise = 0.004;
        p.decay = WIDTH / std::log(std::max(p.peak, 4.0));
        p.length = p.rise + p.decay * std::log(std::max(100 * p.peak, 1.0));
        p.tone = 1000 + std::uniform_real_distribution<double>(-40, 40)(rng);
        sim_keying k = sim_key_text(groups(rng, 400), lpm);
        double keyed_from = p.start - std::uniform_real_distribution<double>(0, 1)(rng);
        size_t base = c.samples.size();
        c.samples.resize(base + slot);
        double phase = 0;
        double above_from = -1, above_to = -1;
        for (size_t i = 0; i < slot; i++) {
            double t = (double)i / rate, age = t - p.start;
            double v = 128.0 + sim_noise_sample(noise, rng);
            double power = sim_ping_power(p, age);
            if (power >= 1.0) {
                if (above_from < 0) above_from = t;
                above_to = t;
            }
            if (power > 0) {
                if (sim_key_down(k, t - keyed_from)) v += std::sqrt(2 * power * NOISE_2500) * std::sin(phase);
                phase = std::fmod(phase + 2 * M_PI * p.tone / rate, 2 * M_PI);
            }
            long s = std::lround(v);
            c.samples[base + i] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
        }
        truth_ping tp;
        tp.start = base + (size_t)(std::max(0.0, above_from) * rate);
        tp.width = above_from < 0 ? 0 : (size_t)((above_to - above_from) * rate);
        tp.tone = p.tone;
        tp.peak_db = 10 * std::log10(p.peak);
        std::vector<double> weakest;
        std::string text = readable_text(k, keyed_from, p, &weakest);
        for (size_t i = 0, l = 0; i < text.size(); i++) {
            if (text[i] == ' ' || text[i] == '~') continue;
            tp.text += text[i];
            tp.snr_db.push_back(10 * std::log10(weakest[l++]));
            int step = step_of(tp.snr_db.back());
            if (step >= 0 && step < (int)in_step.size()) in_step[step]++;
        }
        letters += tp.text.size();
        c.truth.push_back(tp);
        c.seeds.push_back(lpm * (n % 2 ? 1 + SEED_OFF : 1 - SEED_OFF));
    }
    return c;
}

// The errors of each truth letter: the edit distance's alignment of what was read (blanks
// left out) with the truth, a letter read in excess charged to the truth letter it stands at.
// Letters read before the first truth letter or after the last cost nothing: the ping's
// rise and fall cut the letters there, which the truth leaves out as a perfect receiver
// would, while the decoder may read what it hears of them.
std::vector<int> errors(const std::string& truth, const std::string& read) {
    std::string b;
    for (char ch : read)
        if (ch != ' ') b += ch;
    const std::string& a = truth;
    size_t n = a.size(), m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = 1; i <= n; i++) {
        d[i][0] = i;
        for (size_t j = 1; j <= m; j++)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
    }
    std::vector<int> out(n, 0);
    if (n == 0) return out;
    size_t j = 0;
    for (size_t k = 1; k <= m; k++)
        if (d[n][k] < d[n][j]) j = k;
    for (size_t i = n; i > 0;) {
        if (j > 0 && d[i][j] == d[i - 1][j - 1] + (a[i - 1] != b[j - 1])) {
            out[i - 1] += a[i - 1] != b[j - 1];
            i--, j--;
        } else if (d[i][j] == d[i - 1][j] + 1) {
            out[i - 1]++;
            i--;
        } else {
            out[i - 1]++;
            j--;
        }
    }
    return out;
}

// The letters read from [from, to) of the buffer that start within the truth's time above
// the noise: from two units before its rise to one unit before its fall. A letter cut by
// the ping's rise, or one keyed where the ping has fallen under the noise, is no letter of
// the truth; read, it is not counted either way.
std::string read_span(const cell& c, size_t from, size_t to, double tone, double seed, const truth_ping& t,
                      unsigned rate) {
    cw_decoded d = cw_decode(c.samples.data() + from, to - from, (int)rate, tone, seed);
    std::string out;
    for (size_t i = 0; i < d.text.size(); i++) {
        double at = (double)(from + d.at[i]);
        if (at >= (double)t.start - 2 * d.unit && at <= (double)(t.start + t.width) - d.unit) out += d.text[i];
    }
    return out;
}

struct rate_pair {
    size_t errors = 0, letters = 0;
    double percent() const { return letters ? 100.0 * errors / letters : NAN; }
};

using by_snr = std::vector<rate_pair>;  // by the letters' SNR step

// A table's two views: by each letter's weakest mark, and by its ping's peak.
struct views {
    by_snr weakest, peak;
};

void add(by_snr& table, double snr_db, int errors) {
    int step = std::clamp(step_of(snr_db), 0, (int)table.size() - 1);
    table[step].letters++;
    table[step].errors += (size_t)errors;
}

void count(views& table, const truth_ping& t, const std::vector<int>& e) {
    for (size_t i = 0; i < t.text.size(); i++) {
        add(table.weakest, t.snr_db[i], e[i]);
        add(table.peak, t.peak_db, e[i]);
    }
}

void score_cell(const cell& c, unsigned rate, views& by_truth, views& by_finder) {
    size_t margin = (size_t)(MARGIN * rate);
    std::vector<ping> found = find_pings(c.samples.data(), c.samples.size(), rate);
    for (size_t n = 0; n < c.truth.size(); n++) {
        const truth_ping& t = c.truth[n];
        if (t.text.empty()) continue;
        size_t from = t.start > margin ? t.start - margin : 0;
        size_t to = std::min(c.samples.size(), t.start + t.width + margin);
        count(by_truth, t, errors(t.text, read_span(c, from, to, t.tone, c.seeds[n], t, rate)));
        // The found ping that overlaps the truth most.
        const ping* best = nullptr;
        size_t most = 0;
        for (const ping& p : found) {
            size_t a = std::max(p.start, t.start), b = std::min(p.start + p.width, t.start + t.width);
            if (b > a && b - a > most) most = b - a, best = &p;
        }
        if (!best) {
            count(by_finder, t, errors(t.text, ""));
            continue;
        }
        from = best->start > margin ? best->start - margin : 0;
        to = std::min(c.samples.size(), best->start + best->width + margin);
        count(by_finder, t, errors(t.text, read_span(c, from, to, best->tone_hz, c.seeds[n], t, rate)));
    }
}

// table[speed][step]
void print_table(const char* what, unsigned rate, const std::vector<by_snr>& table) {
    std::printf("\nCharacter error rate, %%, %s, %u Hz (seed speed %.0f %% off); letters counted in ()\n", what,
                rate, SEED_OFF * 100);
    std::printf("%8s", "SNR dB");
    for (double lpm : SPEEDS) std::printf(" %14.0f", lpm);
    std::printf("   lpm\n");
    size_t steps = table[0].size();
    for (size_t s = 0; s < steps; s++) {
        std::printf("%+5d..%-+3d", SNR_LO + (int)s * SNR_STEP, SNR_LO + (int)(s + 1) * SNR_STEP);
        for (int v = 0; v < N_SPEEDS; v++) std::printf(" %7.1f (%4zu)", table[v][s].percent(), table[v][s].letters);
        std::printf("\n");
    }
    // From this step on, every step holding JUDGED letters stays at 5 % or under.
    std::printf("%8s", "5 % from");
    std::vector<double> reached(N_SPEEDS, NAN);
    for (int v = 0; v < N_SPEEDS; v++) {
        for (size_t s = steps; s-- > 0;) {
            if (table[v][s].letters < JUDGED) continue;
            if (table[v][s].percent() > 5) break;
            reached[v] = SNR_LO + (int)s * SNR_STEP;
        }
        if (std::isnan(reached[v]))
            std::printf(" %14s", "never");
        else
            std::printf(" %+14.0f", reached[v]);
    }
    std::printf("   dB\n%8s", "target");
    for (double t : TARGET_DB) std::printf(" %+14.0f", t);
    std::printf("   dB\n%8s", "off by");
    for (int v = 0; v < N_SPEEDS; v++) {
        if (std::isnan(reached[v]))
            std::printf(" %14s", "-");
        else
            std::printf(" %+14.0f", reached[v] - TARGET_DB[v]);
    }
    std::printf("   dB (negative: better than the target)\n%8s", "filter");
    for (double t : REFERENCE_DB) {
        if (std::isnan(t))
            std::printf(" %14s", "-");
        else
            std::printf(" %+14.0f", t);
    }
    std::printf("   dB (a plain matched filter with a fixed threshold, position and tone given)\n");
    std::printf("5 %% from: the lowest step from which every step above it holding %zu letters or more stays at\n"
                "5 %% or under; a step with fewer is not judged.\n",
                JUDGED);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A full 155 s main buffer of the band at 44100 Hz: the finder and then the decoder over
// every ping it finds, on this thread.
void time_full_buffer(unsigned seed) {
    const unsigned rate = 44100;
    sim_settings s;
    sim_parse("rate=300/h,snr=0..25,lpm=1000..16000,text=groups,seed=" + std::to_string(seed), s);
    sim_band band;
    sim_band_start(band, s, rate);
    std::vector<uint8_t> buffer((size_t)(155 * rate));
    sim_band_render(band, buffer.data(), buffer.size(), nullptr);
    const int runs = 3;
    double best = 1e9;
    size_t pings = 0, letters = 0;
    for (int r = 0; r < runs; r++) {
        auto t0 = std::chrono::steady_clock::now();
        std::vector<ping> found = find_pings(buffer.data(), buffer.size(), rate);
        letters = 0;
        for (const ping& p : found) {
            size_t margin = (size_t)(MARGIN * rate);
            size_t from = p.start > margin ? p.start - margin : 0;
            size_t to = std::min(buffer.size(), p.start + p.width + margin);
            letters += cw_decode(buffer.data() + from, to - from, (int)rate, p.tone_hz, 6000).text.size();
        }
        pings = found.size();
        best = std::min(best, seconds_since(t0));
    }
    std::printf("\nA full 155 s main buffer at 44100 Hz (%zu pings found, %zu letters read), best of %d, one core:\n",
                pings, letters, runs);
    std::printf("  %-40s %10.3f s   target: off the sound path (worker thread); under 150 s, before the next\n",
                "find and read every ping", best);
    std::printf("  %-40s %10s     receive period's recording ends\n", "", "");
    std::vector<uint8_t> half(rate / 2);
    std::copy(buffer.begin(), buffer.begin() + half.size(), half.begin());
    std::vector<double> power;
    const int spectra = 200;
    power_spectrum(half.data(), half.size(), power);  // the plan is made once
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < spectra; i++) power_spectrum(half.data(), half.size(), power);
    double fft = seconds_since(t0) / spectra;
    std::printf("  %-40s %10.3f ms  target: well within one stream buffer (5.8 ms at 256 samples)\n",
                "power spectrum of 0.5 s (22050 samples)", fft * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = argc > 1 ? (unsigned)std::atoi(argv[1]) : 1;
    size_t steps = (size_t)((SNR_HI - SNR_LO) / SNR_STEP + 1);
    for (unsigned rate : {11025u, 44100u}) {
        std::vector<views> by_truth(N_SPEEDS, {by_snr(steps), by_snr(steps)}), by_finder = by_truth;
        std::vector<std::thread> cells;
        for (int v = 0; v < N_SPEEDS; v++)
            cells.emplace_back([&, v] {
                cell c = make_cell(rate, SPEEDS[v], seed * 7919 + rate + (unsigned)v);
                score_cell(c, rate, by_truth[v], by_finder[v]);
            });
        for (std::thread& t : cells) t.join();
        auto weakest = [](const std::vector<views>& t) {
            std::vector<by_snr> out;
            for (const views& v : t) out.push_back(v.weakest);
            return out;
        };
        auto peak = [](const std::vector<views>& t) {
            std::vector<by_snr> out;
            for (const views& v : t) out.push_back(v.peak);
            return out;
        };
        print_table("truth-positioned, by each letter's weakest mark", rate, weakest(by_truth));
        print_table("finder-positioned, by each letter's weakest mark", rate, weakest(by_finder));
        print_table("truth-positioned, by the ping's peak", rate, peak(by_truth));
        print_table("finder-positioned, by the ping's peak", rate, peak(by_finder));
    }
    time_full_buffer(seed);
    return 0;
}
