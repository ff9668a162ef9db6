// The simulated meteor-scatter band: low noise, and at random intervals of 5 to 40 s a
// ping of 20 ms to 2 s (fast rise, exponential decay) through which the other station's
// keyed HSCW is heard: two invented calls working each other at 1000-4000 letters per
// minute on an 800-1200 Hz tone, stage by stage of the exchange, 2.5 minutes a stage.
#include <cmath>
#include <random>

#include "platform/capture_source.h"

namespace {

const double NOISE = 2.0;           // band noise, standard deviation in sample units
const double RISE = 0.003;          // s to the ping's peak
const double STAGE = 150.0;         // s per stage of the exchange
const char* const LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Morse of A..Z, then 0..9
const char* const MORSE[36] = {
    ".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",   ".---", "-.-",  ".-..",
    "--",   "-.",   "---",  ".--.", "--.-", ".-.",  "...",  "-",    "..-",  "...-", ".--",  "-..-",
    "-.--", "--..", "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.",
};

struct sim_band {
    bool started;
    std::string seed;
    std::mt19937 rng;
    unsigned rate;
    double t;            // band time, s
    double next_ping;    // s
    double ping_start, ping_length, ping_peak;
    double unit;         // s per Morse unit
    double tone;         // Hz
    std::string call[2]; // [0] is heard, working [1]
    int stage;
    std::vector<bool> keying;  // one entry per Morse unit of the current stage's text
};
sim_band& band = *new sim_band();  // outlives exit: the capture thread may still read

double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(band.rng); }

// A call sign of the shape letter, letter, digit, two or three letters.
std::string invent_call() {
    std::string c;
    c += LETTERS[band.rng() % 26];
    c += LETTERS[band.rng() % 26];
    c += (char)('0' + band.rng() % 10);
    for (int n = 2 + band.rng() % 2; n > 0; n--) c += LETTERS[band.rng() % 26];
    return c;
}

// Dot 1 unit, dash 3, gap inside a letter 1, between letters 3, between words 7.
void key_text(const std::string& text) {
    band.keying.clear();
    for (char ch : text) {
        if (ch == ' ') {
            band.keying.insert(band.keying.end(), 4, false);  // 3 already follow the letter
            continue;
        }
        const char* code = MORSE[ch >= 'A' ? ch - 'A' : 26 + ch - '0'];
        for (const char* p = code; *p; p++) {
            band.keying.insert(band.keying.end(), *p == '-' ? 3 : 1, true);
            band.keying.push_back(false);
        }
        band.keying.insert(band.keying.end(), 2, false);
    }
}

// The heard station's text in each stage: calling, the report, the roger, the end.
void set_stage(int stage) {
    const std::string& a = band.call[1];
    const std::string& b = band.call[0];
    const std::string texts[] = {
        a + " " + b + " " + a + " " + b + " ",
        a + " " + b + " 26 26 " + a + " " + b + " 26 26 ",
        "R26 R26 " + a + " " + b + " R26 R26 ",
        "RRRR RRRR " + b + " ",
        "73 73 " + b + " ",
    };
    band.stage = stage;
    key_text(texts[stage % 5]);
}

void schedule_ping() {
    band.ping_start = band.next_ping;
    band.ping_length = std::exp(uniform(std::log(0.02), std::log(2.0)));
    band.ping_peak = uniform(20.0, 100.0);
    band.next_ping = band.ping_start + uniform(5.0, 40.0);
}

void start(const std::string& seed) {
    band.started = true;
    band.seed = seed;
    band.rng.seed(seed.empty() ? std::random_device()() : (unsigned)std::stoul(seed, nullptr, 0));
    band.t = 0;
    band.call[0] = invent_call();
    band.call[1] = invent_call();
    band.unit = 6.0 / uniform(1000.0, 4000.0);  // PARIS: 10 units a letter
    band.tone = uniform(800.0, 1200.0);
    band.next_ping = uniform(5.0, 40.0);
    schedule_ping();
    set_stage(0);
}

// The ping's envelope at band time t: a 3 ms rise, then a decay to 1/150 at its end.
double envelope(double t) {
    double age = t - band.ping_start;
    if (age < 0 || age > band.ping_length) return 0;
    if (age < RISE) return band.ping_peak * age / RISE;
    return band.ping_peak * std::exp(-5.0 * (age - RISE) / band.ping_length);
}

}  // namespace

void sim_capture_open(unsigned rate, const std::string& seed) {
    if (!band.started || seed != band.seed) start(seed);
    band.rate = rate;
}

void sim_capture_read(uint8_t* out, size_t count) {
    std::normal_distribution<double> noise(0.0, NOISE);
    for (size_t i = 0; i < count; i++) {
        double t = band.t;
        if (t > band.ping_start + band.ping_length && t >= band.next_ping) schedule_ping();
        if ((int)(t / STAGE) != band.stage) set_stage((int)(t / STAGE));
        double v = 128.0 + noise(band.rng);
        double e = envelope(t);
        if (e > 0 && band.keying[(size_t)(t / band.unit) % band.keying.size()])
            v += e * std::sin(2 * M_PI * band.tone * t);
        long s = std::lround(v);
        out[i] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
        band.t += 1.0 / band.rate;
    }
}
