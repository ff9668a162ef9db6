// The simulated meteor-scatter band, a measuring instrument: receiver noise in a 300-2700 Hz
// passband, pings arriving at random (a Poisson process), underdense and overdense, each
// carrying the other station's keyed HSCW on its own tone, and a truth record of every ping.
// SNR is signal power over the noise power in 2500 Hz. A band renders from its settings
// and seed alone, so tests and benchmarks run it without the capture thread; its parts
// (ping shape, noise, keyed text) are procedures of their own for other stations to use.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum sim_text_kind { SIM_QSO, SIM_GROUPS };

struct sim_settings {
    double pings_per_hour;  // mean arrival rate
    double snr_lo, snr_hi;  // dB in 2500 Hz: each ping's peak, drawn evenly between
    double lpm_lo, lpm_hi;  // letters per minute: drawn evenly between, once a stage
    sim_text_kind text;     // the heard station's side of a contact, or five-character groups
    bool seeded;            // false: a fresh seed at each start
    uint32_t seed;
    bool partner;              // the heard station is the practice partner (platform/sim_partner)
    std::string partner_call;  // its call; "" = an invented one
};

// Reads "rate=300/h,snr=-5..25,lpm=6000,text=groups,seed=7,partner=OK1DEF" (any of them, in any order;
// "" keeps every default) over the defaults. Returns "" or, for the first setting that
// cannot be read, its name and the form it takes.
std::string sim_parse(const std::string& text, sim_settings& s);

enum sim_ping_kind { PING_UNDERDENSE, PING_OVERDENSE };

// One echo: power over the noise in 2500 Hz, as a function of its age.
//   underdense: rises in a few ms, then decays exponentially
//   overdense:  rises in tens of ms, holds for up to seconds with slow fading, then decays
struct sim_ping {
    sim_ping_kind kind;
    double start;     // band time at which the echo begins, s
    double peak;      // the most power over the noise in 2500 Hz, as a ratio
    double rise;      // s from the start to full power
    double hold;      // s at full power, with fading (overdense; 0 underdense)
    double decay;     // s in which the power falls by 1/e
    double fade_db;   // depth of the fading while it holds, dB
    double fade_hz;   // its rate
    double tone;      // Hz
    double length;    // s until 20 dB under the noise: no sample of it after that
};

sim_ping sim_draw_ping(std::mt19937& rng, double start, double snr_lo, double snr_hi, double base_tone);
double sim_ping_power(const sim_ping& p, double age);
// The amplitude, in sample units over the band's noise, that a full-scale tone (amplitude
// 1) has through the ping at that age.
double sim_ping_amplitude(const sim_ping& p, double age);

// A text keyed over and over from its start: one entry per Morse unit (dot 1, dash 3,
// gaps 1 inside a letter, 3 between letters, 7 between words).
struct sim_keying {
    std::string text;
    double lpm;
    double unit;                    // s per Morse unit: 6 / lpm (PARIS, 10 units a letter)
    std::vector<bool> mark;         // key down in that unit
    std::vector<uint32_t> char_at;  // the index in `text` of the letter the unit belongs to
};
sim_keying sim_key_text(const std::string& text, double lpm);
const char* sim_morse(char c);  // ".-" for 'A', "-----" for '0'; nullptr for what is not keyed
bool sim_key_down(const sim_keying& k, double t);  // t: s since the keying began

// Band noise: white Gaussian noise through a second-order high pass at 300 Hz and low pass
// at 2700 Hz, scaled so that its power in 2500 Hz around 1000 Hz is `power_2500`.
struct sim_biquad {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
};
struct sim_noise {
    double white;  // standard deviation before the filters
    sim_biquad high, low;
};
void sim_noise_init(sim_noise& n, unsigned rate, double power_2500);
const double SIM_NOISE_2500 = 4.0;  // the band's noise power in 2500 Hz, sample units squared
double sim_noise_sample(sim_noise& n, std::mt19937& rng);

// The letters of the keying (begun at band time keyed_from) whose every mark lies where
// the ping is above the noise; "~" where letters between them are left out. `weakest`, when
// given, gets the power of each letter's weakest mark, one per letter.
std::string readable_text(const sim_keying& k, double keyed_from, const sim_ping& p,
                          std::vector<double>* weakest = nullptr);

// What a perfect receiver reads in one ping, written as it begins.
struct sim_truth {
    double time;      // band time at which it first rises above the noise, s
    uint64_t sample;  // the index of that moment in the band's samples
    double width;     // s above the noise in 2500 Hz (0: never above it)
    double snr;       // peak, dB in 2500 Hz
    double tone;      // Hz
    double lpm;
    std::string text; // the letters all of whose marks lie above the noise; "~" where some are left out
};

struct sim_band {
    sim_settings settings;
    unsigned rate;
    std::mt19937 rng;
    uint64_t samples;      // rendered since the start
    double rate_time;      // band time at the last change of rate, s
    uint64_t rate_sample;  // and the samples rendered then
    std::string call[2];   // [0] is heard, working [1]
    double base_tone;      // Hz, the heard station's; each ping is a few tens of Hz off it
    int stage;             // of the exchange, 150 s each
    double stage_start;    // band time at which its keying began, s
    sim_keying keying;
    bool in_ping;
    sim_ping ping;
    double phase;          // of the ping's tone, radians
    double next_ping;      // band time of the next arrival, s
    sim_noise noise;
};

void sim_band_start(sim_band& b, const sim_settings& s, unsigned rate);
void sim_band_set_rate(sim_band& b, unsigned rate);
// Renders `count` samples; each ping that begins among them adds its record to `truth`.
// With `carried`, the pings carry that signal instead of the band's keyed tone: one value a
// sample, -1..1 at full scale (another station's transmitter, as its receiver hears it).
void sim_band_render(sim_band& b, uint8_t* out, size_t count, std::vector<sim_truth>* truth,
                     const float* carried = nullptr);
// A call sign of the shape letter, letter, digit, two or three letters.
std::string sim_invent_call(std::mt19937& rng);
// Adds a line (without its newline) to the truth file, when there is one; any thread.
void sim_truth_note(const std::string& line);
// The record as one line of the truth file (without the newline), and the file's header.
std::string sim_truth_line(const sim_truth& t);
extern const char* const SIM_TRUTH_HEADER;
