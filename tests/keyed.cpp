/*
 * Makes test signals by running the transmitter's own keyer on borrowed globals, then scaling its
 * tone and adding repeatable noise. keyed() restores the buffers and settings it saved and leaves
 * TX at 0, but not the keyer's position. A message may have at most 640 characters.
 */
#include "tests/keyed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "core/config.h"
#include "transmit/tx.h"

std::vector<double> keyed(const std::string& message, long rate, long lpm, long hz, double margin) {
    static unsigned char table[TX_SINUS_SIZE];
    static char text[640];
    unsigned char* saved_sinus = tx_sinus;
    char* saved_text = txtext;
    long saved_rate = DSP_SPEED, saved_speed = TXSPEED, saved_tone = TXTONE;
    int saved_fpu = FPU;
    tx_sinus = table;
    txtext = text;
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, message.data(), message.size());
    DSP_SPEED = rate;
    TXSPEED = lpm;
    TXTONE = hz;
    FPU = 1;
    TX = 1;
    TXpos = 0;
    TXsign = -1;
    TXlen = (int)message.size();
    pauza = 0;
    set_tx();
    set_sine();
    size_t units = 0;
    for (char c : message) units += std::strlen(dobavi_sign((unsigned char)c));
    size_t edge = (size_t)(margin * rate);
    std::vector<double> out(edge, 0.0);
    // One pattern character lasts inima + 1 samples: "E" is four units, so with inima = 66 it
    // takes 4 * 67 = 268 samples.
    for (size_t i = 0; i < units * (size_t)(inima + 1); i++) out.push_back(transmite() - 128.0);
    out.resize(out.size() + edge, 0.0);
    TX = 0;
    tx_sinus = saved_sinus;
    txtext = saved_text;
    DSP_SPEED = saved_rate;
    TXSPEED = saved_speed;
    TXTONE = saved_tone;
    FPU = saved_fpu;
    return out;
}

std::vector<unsigned char> with_noise(const std::vector<double>& tone, long rate, double snr_db,
                                      double amp, unsigned seed) {
    double signal = amp * amp / 2;
    // White noise spreads evenly up to rate / 2. With amp 40, rate 11025 and 0 dB: sqrt(800 *
    // 5512.5 / 2500) = 42.
    double sigma = std::sqrt(signal * (rate / 2.0) / (2500.0 * std::pow(10, snr_db / 10)));
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<unsigned char> out(tone.size());
    for (size_t i = 0; i < tone.size(); i++) {
        double v = 128 + tone[i] * amp / 127 + noise(gen);
        // Clamping first makes noise peaks saturate instead of wrapping.
        out[i] = (unsigned char)std::lround(std::min(255.0, std::max(0.0, v)));
    }
    return out;
}
