/*
 * Measures power and tone in 8-bit samples. Both power_spectrum and strongest_tone go through
 * windowed_power, which centres, windows and scales the samples and leaves the transform to
 * frame_power. That one finds or makes the plan for its size and runs it on the plan's own arrays,
 * holding the one lock throughout.
 */
#include "dsp/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// A kept plan with its own arrays; FFTW's planner is not thread-safe, so making and
// running plans goes through one lock.
struct fft_plan {
    double* in;
    fftw_complex* out;
    fftw_plan plan;
};
std::mutex& plan_lock = *new std::mutex;
std::map<size_t, fft_plan>& plans = *new std::map<size_t, fft_plan>;

// Needs plan_lock held, for the map as much as for the planner. The reference stays good when
// other sizes are added, as map entries do not move.
fft_plan& plan_for(size_t n) {
    auto found = plans.find(n);
    if (found != plans.end()) return found->second;
    fft_plan p;
    p.in = fftw_alloc_real(n);
    p.out = fftw_alloc_complex(n / 2 + 1);
    p.plan = fftw_plan_dft_r2c_1d((int)n, p.in, p.out, FFTW_ESTIMATE);
    return plans.emplace(n, p).first->second;
}

double hann(size_t i, size_t n) { return 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n); }

// The windowed samples zero-padded to `size`, transformed; power as power_spectrum scales it.
void windowed_power(const uint8_t* samples, size_t n, size_t size, std::vector<double>& power) {
    std::vector<double> x(size, 0.0);
    double sum_w2 = 0;
    for (size_t i = 0; i < n; i++) {
        double w = hann(i, n);
        x[i] = w * ((int)samples[i] - 128);
        sum_w2 += w * w;
    }
    power.resize(size / 2 + 1);
    frame_power(x.data(), size, power.data());
    // The 2 makes up for the negative frequencies that a real transform leaves out. Dividing by n
    // and not by size keeps a peak's height the same however far the window is padded.
    double scale = 2.0 / ((double)n * sum_w2);
    for (double& p : power) p *= scale;
}

}  // namespace

void frame_power(const double* x, size_t n, double* power) {
    std::lock_guard<std::mutex> g(plan_lock);
    fft_plan& p = plan_for(n);
    std::copy(x, x + n, p.in);
    fftw_execute(p.plan);
    for (size_t k = 0; k <= n / 2; k++) power[k] = p.out[k][0] * p.out[k][0] + p.out[k][1] * p.out[k][1];
}

void power_spectrum(const uint8_t* samples, size_t n, std::vector<double>& power) {
    power.clear();
    if (n < 2) return;
    windowed_power(samples, n, n, power);
}

tone_peak strongest_tone(const uint8_t* samples, size_t n, unsigned rate, double lo_hz, double hi_hz) {
    tone_peak t = {0, 0};
    if (n < 2 || rate == 0) return t;
    size_t size = 1;
    while (size < 4 * n) size <<= 1;
    std::vector<double> power;
    windowed_power(samples, n, size, power);
    double hz_per_bin = (double)rate / size;
    size_t lo = (size_t)std::max(1.0, std::ceil(lo_hz / hz_per_bin));
    // Bin 0 and the last bin are left out, so that best - 1 and best + 1 below both exist.
    size_t hi = (size_t)std::min((double)size / 2 - 1, std::floor(hi_hz / hz_per_bin));
    if (lo > hi) return t;
    size_t best = lo;
    for (size_t k = lo; k <= hi; k++)
        if (power[k] > power[best]) best = k;
    t.power = power[best];
    double offset = 0;
    double a = power[best - 1], b = power[best], c = power[best + 1];
    if (a > 0 && b > 0 && c > 0) {
        double la = std::log(a), lb = std::log(b), lc = std::log(c);
        double d = la - 2 * lb + lc;
        // Logarithms 1, 3, 2 give d = -3 and an offset of 1/6 bin towards the stronger neighbour.
        // At the edge of the range a neighbour outside it may be stronger than best; the clamp
        // then holds the shift to half a bin.
        if (d < 0) offset = std::clamp(0.5 * (la - lc) / d, -0.5, 0.5);
    }
    t.hz = (best + offset) * hz_per_bin;
    return t;
}
