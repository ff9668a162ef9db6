// The ping finder scored against the simulated band's truth.
//
// For 11025 Hz and 44100 Hz: an hour of band (300 pings an hour, peak SNR -5..+25 dB in
// 2500 Hz, 1000..16000 letters per minute, five-character groups) cut into 155 s main
// buffers and searched one buffer at a time, as the program does. A found ping matches
// the truth ping it overlaps (the truth from 20 ms before its rise to 50 ms after its
// fall, so that pings under the noise count too); pings that cross a buffer's end are
// left out. Tables per 2 dB step of peak SNR and per width (pings of +6 dB and more):
// pings, found, missed, the start error (st_bias: the median of found - truth, ms; then
// |found - truth|, median and 95th percentile, and the share within 10 ms), the median end
// error (en_bias, ms, signed), the width error in per cent (wd_bias signed, then the same for
// its size, share within 20 %, and how many are more than 20 % too wide or too narrow) and
// the median peak error in dB (found - truth). The target class is also split by the kind of
// ping: underdense (a fast rise and an exponential decay) and overdense (long, fading).
// "split" are further pieces of one ping, "false" found pings that match none. Then false pings per 2.5-minute period of noise alone
// (an hour of it), and the time to search one full 155 s buffer at 44100 Hz, by the clock
// and in processor time (the same on an idle machine; the first is what a loaded one gives).
//
// Usage: finder [SEED]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dsp/finder.h"
#include "platform/capture_sim.h"

namespace {

const double HOUR = 3600, BUFFER = 155;

struct scored {
    double snr, width;  // truth: dB, s
    bool found;
    double start_ms, width_pct, peak_db;  // errors of the first match: |start|, width (signed), peak
    double start_bias_ms;                 // start, signed
    int splits;
    bool overdense;
    double end_bias_ms;  // end (start + width), signed
};

struct hour_score {
    std::vector<scored> pings;
    int false_pings = 0;
};

double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(q * v.size()))];
}

hour_score score_hour(unsigned rate, unsigned seed) {
    sim_settings s;
    sim_parse("rate=300/h,snr=-5..25,lpm=1000..16000,text=groups,seed=" + std::to_string(seed), s);
    sim_band band;
    sim_band_start(band, s, rate);
    hour_score out;
    size_t per_buffer = (size_t)(BUFFER * rate);
    std::vector<uint8_t> buffer(per_buffer);
    for (uint64_t at = 0; at + per_buffer <= (uint64_t)(HOUR * rate) + per_buffer; at += per_buffer) {
        // rendered a millisecond at a time, so that each ping's kind can be read as it begins
        std::vector<sim_truth> truth;
        std::vector<bool> overdense;
        for (size_t i = 0, chunk = rate / 1000; i < per_buffer; i += chunk) {
            sim_band_render(band, buffer.data() + i, std::min(chunk, per_buffer - i), &truth);
            overdense.resize(truth.size(), band.ping.kind == PING_OVERDENSE);
        }
        std::vector<ping> found = find_pings(buffer.data(), buffer.size(), rate);
        std::vector<bool> used(found.size(), false);
        for (size_t k = 0; k < truth.size(); k++) {
            const sim_truth& t = truth[k];
            double from = (double)(t.sample - at) - 0.02 * rate, to = (double)(t.sample - at) + (t.width + 0.05) * rate;
            if (t.sample + (uint64_t)((t.width + 0.05) * rate) >= at + per_buffer) {
                // crosses the buffer's end: neither scored nor a source of false pings
                for (size_t i = 0; i < found.size(); i++)
                    if (found[i].start + found[i].width > from) used[i] = true;
                continue;
            }
            scored sc = {t.snr, t.width, false, 0, 0, 0, 0, 0, overdense[k], 0};
            for (size_t i = 0; i < found.size(); i++) {
                const ping& p = found[i];
                if (used[i] || p.start >= to || p.start + p.width <= from) continue;
                used[i] = true;
                if (sc.found) {
                    sc.splits++;
                    continue;
                }
                sc.found = true;
                sc.start_ms = std::fabs((double)p.start - (double)(t.sample - at)) * 1000 / rate;
                sc.width_pct = t.width > 0 ? ((double)p.width / rate - t.width) / t.width * 100 : NAN;
                sc.start_bias_ms = ((double)p.start - (double)(t.sample - at)) * 1000 / rate;
                sc.peak_db = p.peak_db - t.snr;
                sc.end_bias_ms = ((double)(p.start + p.width) - (double)(t.sample - at) - t.width * rate) * 1000 / rate;
            }
            out.pings.push_back(sc);
        }
        for (bool u : used) out.false_pings += !u;
    }
    return out;
}

void print_row(const char* label, const std::vector<scored>& rows) {
    int found = 0, splits = 0;
    std::vector<double> start, width, peak, width_bias, start_bias, end_bias;
    int start_ok = 0, width_ok = 0, wide = 0, narrow = 0;
    for (const scored& r : rows) {
        splits += r.splits;
        if (!r.found) continue;
        found++;
        start.push_back(r.start_ms);
        start_ok += r.start_ms <= 10;
        start_bias.push_back(r.start_bias_ms);
        end_bias.push_back(r.end_bias_ms);
        if (!std::isnan(r.width_pct)) {
            width.push_back(std::fabs(r.width_pct));
            width_bias.push_back(r.width_pct);
            width_ok += std::fabs(r.width_pct) <= 20;
            wide += r.width_pct > 20;
            narrow += r.width_pct < -20;
        }
        peak.push_back(r.peak_db);
    }
    std::printf("%-14s %6zu %6d %6zu %6.1f %7.1f %7.1f %7.1f %6.0f %7.1f %7.1f %7.1f %7.1f %6.0f %5d %5d %7.1f %6d\n",
                label, rows.size(), found, rows.size() - found, rows.empty() ? NAN : 100.0 * found / rows.size(),
                percentile(start_bias, 0.5), percentile(start, 0.5), percentile(start, 0.95),
                start.empty() ? NAN : 100.0 * start_ok / start.size(), percentile(end_bias, 0.5),
                percentile(width_bias, 0.5), percentile(width, 0.5), percentile(width, 0.95),
                width.empty() ? NAN : 100.0 * width_ok / width.size(), wide, narrow, percentile(peak, 0.5), splits);
}

void print_header(const char* first) {
    std::printf("%-14s %6s %6s %6s %6s %7s %7s %7s %6s %7s %7s %7s %7s %6s %5s %5s %7s %6s\n", first, "pings", "found",
                "missed", "found%", "st_bias", "st_med", "st_p95", "st<10", "en_bias", "wd_bias", "wd_med%", "wd_p95%",
                "wd<20", "wide", "narr", "peak_dB", "split");
}

// Noise alone, as the band renders it between pings.
int false_in_noise(unsigned rate, unsigned seed, int periods) {
    sim_noise noise;
    sim_noise_init(noise, rate, 4.0);
    std::mt19937 rng(seed);
    std::vector<uint8_t> buffer((size_t)(150 * rate));
    int count = 0;
    for (int p = 0; p < periods; p++) {
        for (uint8_t& v : buffer) v = (uint8_t)std::clamp(std::lround(128 + sim_noise_sample(noise, rng)), 0L, 255L);
        count += (int)find_pings(buffer.data(), buffer.size(), rate).size();
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = argc > 1 ? (unsigned)std::strtoul(argv[1], nullptr, 0) : 1;
    for (unsigned rate : {11025u, 44100u}) {
        hour_score h = score_hour(rate, seed);
        std::printf("\n== %u Hz, one hour, seed %u: %zu pings scored, %d false ==\n\n", rate, seed, h.pings.size(),
                    h.false_pings);
        print_header("peak SNR dB");
        for (int lo = -6; lo < 26; lo += 2) {
            std::vector<scored> rows;
            for (const scored& r : h.pings)
                if (r.snr >= lo && r.snr < lo + 2) rows.push_back(r);
            char label[32];
            std::snprintf(label, sizeof label, "%+d..%+d", lo, lo + 2);
            print_row(label, rows);
        }
        std::printf("\n");
        print_header("width (>=+6dB)");
        const double edges[] = {0, 0.02, 0.04, 0.08, 0.16, 0.32, 0.64, 1.28, 1e9};
        for (int i = 0; i + 1 < 9; i++) {
            std::vector<scored> rows;
            for (const scored& r : h.pings)
                if (r.snr >= 6 && r.width >= edges[i] && r.width < edges[i + 1]) rows.push_back(r);
            char label[32];
            if (edges[i + 1] > 100) std::snprintf(label, sizeof label, ">=%.0f ms", edges[i] * 1000);
            else std::snprintf(label, sizeof label, "%.0f-%.0f ms", edges[i] * 1000, edges[i + 1] * 1000);
            print_row(label, rows);
        }
        std::vector<scored> target;
        for (const scored& r : h.pings)
            if (r.snr >= 6 && r.width >= 0.04) target.push_back(r);
        std::printf("\n");
        print_header("target class");
        print_row(">=40ms >=+6dB", target);
        for (bool overdense : {false, true}) {
            std::vector<scored> rows;
            for (const scored& r : target)
                if (r.overdense == overdense) rows.push_back(r);
            print_row(overdense ? "  overdense" : "  underdense", rows);
        }
        int found = 0, start_ok = 0, width_ok = 0;
        for (const scored& r : target) {
            found += r.found;
            start_ok += r.found && r.start_ms <= 10;
            width_ok += r.found && std::fabs(r.width_pct) <= 20;
        }
        int periods = 24;
        int noise_false = false_in_noise(rate, seed, periods);
        std::printf("\n%-52s %10s %10s\n", "figure", "measured", "target");
        std::printf("%-52s %9.1f%% %10s\n", "found, pings >= 40 ms and >= +6 dB", 100.0 * found / target.size(),
                    ">= 95 %");
        std::printf("%-52s %10.2f %10s\n", "false pings per 2.5-min period of noise alone",
                    (double)noise_false / periods, "<= 1");
        std::printf("%-52s %10.2f %10s\n", "false pings per 2.5 min in the band hour", h.false_pings / 24.0, "-");
        std::printf("%-52s %9.1f%% %10s\n", "found pings of the class with start within 10 ms",
                    found ? 100.0 * start_ok / found : NAN, "all");
        std::printf("%-52s %9.1f%% %10s\n", "found pings of the class with width within 20 %",
                    found ? 100.0 * width_ok / found : NAN, "all");
    }

    // Time per full main buffer at 44100 Hz.
    const unsigned rate = 44100;
    sim_settings s;
    sim_parse("rate=300/h,snr=-5..25,lpm=1000..16000,text=groups,seed=" + std::to_string(seed), s);
    sim_band band;
    sim_band_start(band, s, rate);
    std::vector<uint8_t> buffer((size_t)(BUFFER * rate));
    sim_band_render(band, buffer.data(), buffer.size(), nullptr);
    std::vector<double> ms, cpu_ms;
    size_t pings = 0;
    for (int i = 0; i < 20; i++) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = thread_cpu_ms();
        pings = find_pings(buffer.data(), buffer.size(), rate).size();
        cpu_ms.push_back(thread_cpu_ms() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("\n%-52s %10s %10s\n", "figure", "measured", "target");
    std::printf("%-52s %7.1f ms %10s\n", "finder over one 155 s buffer at 44100 Hz, median", percentile(ms, 0.5),
                "< 20 ms");
    std::printf("%-52s %7.1f ms %10s\n", "the same, slowest of 20", percentile(ms, 1.0), "-");
    std::printf("%-52s %7.1f ms %10s\n", "the same, processor time of the thread, median", percentile(cpu_ms, 0.5),
                "< 20 ms");
    std::printf("%-52s %10zu\n", "pings found in it", pings);
    return 0;
}
