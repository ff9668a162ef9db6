/*
 * Renders the simulated band sample by sample as unsigned 8-bit audio. sim_capture_open parses the
 * settings, seeds the band and begins a sampling run; sim_capture_read then takes over any new
 * partner keying, renders a block and writes a truth line for each ping that began in it. Band
 * time, derived from the sample count, drives the renderer: it picks the stage, starts and ends
 * pings and indexes the Morse units that switch the tone. The band's draws share one generator, so
 * their order is part of what a seed means: a draw added, removed or moved changes what follows.
 * One process-wide source keeps the band between runs.
 */
#include "platform/capture_sim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/capture_source.h"
#include "platform/sim_partner.h"

namespace {

const double STAGE = 150.0;           // s per stage of the exchange
const double OVERDENSE_SHARE = 0.1;   // of the pings
const double TONE_OFFSET = 15.0;      // Hz, standard deviation of a ping's tone off the station's
const double TONE_OFFSET_MAX = 40.0;  // Hz
// Truth widths are whole multiples of this. The shortest rise drawn is 2 ms, so even that gets
// several looks.
const double TRUTH_STEP = 0.00025;    // s between the looks at a ping's power for its truth
const char* const LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const GROUP_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Morse of A..Z, then 0..9
const char* const MORSE[36] = {
    ".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",   ".---", "-.-",  ".-..",
    "--",   "-.",   "---",  ".--.", "--.-", ".-.",  "...",  "-",    "..-",  "...-", ".--",  "-..-",
    "-.--", "--..", "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.",
};

// Filled in by position, so the values must follow the field order of sim_settings: 160 pings an
// hour, 5 to 30 dB, 1000 to 4000 letters per minute, no fixed seed, no partner.
const sim_settings DEFAULTS = {160, 5, 30, 1000, 4000, SIM_QSO, false, 0, false, ""};

// A single value (lo == hi) takes nothing from the generator, so with the same seed lpm=6000 and
// lpm=1000..4000 lead to different pings as well as different speeds.
double uniform(std::mt19937& rng, double lo, double hi) {
    return lo == hi ? lo : std::uniform_real_distribution<double>(lo, hi)(rng);
}

// ---- settings

struct setting_form {
    const char* name;
    const char* form;
};
// sim_parse accepts a key only if it is listed here, and read_setting relies on that. A new
// setting needs an entry here and a branch there; with the entry alone it would be read as a seed.
const setting_form FORMS[] = {
    {"rate", "pings per hour from 1 to 36000, as rate=300/h"},
    {"snr", "peak SNR in dB from -30 to 40, one value or a range, as snr=-5..25"},
    {"lpm", "letters per minute from 1000 to 16000, one value or a range, as lpm=6000 or lpm=1000..4000"},
    {"text", "qso (one side of a contact) or groups (random five-character groups)"},
    {"seed", "a whole number from 0 to 4294967295, as seed=7"},
    {"partner", "nothing or a call sign of 3 to 8 letters, digits and \"/\" with a digit in it, as partner=OK1DEF"},
};

std::string form_of(const char* name) {
    for (const setting_form& f : FORMS)
        if (std::strcmp(f.name, name) == 0) return std::string(name) + " takes " + f.form;
    return "";
}

// The whole string must be one number: "5x" fails at the end test, "inf" and "nan" at isfinite.
// errno is cleared first because strtod sets it on overflow but never resets it. `v` may be
// overwritten even when the result is false.
bool read_number(const std::string& s, double lo, double hi, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(v) && v >= lo && v <= hi;
}

// "A" or "A..B" with lo <= A <= B <= hi.
bool read_range(const std::string& s, double lo, double hi, double& a, double& b) {
    size_t dots = s.find("..");
    if (dots == std::string::npos) {
        if (!read_number(s, lo, hi, a)) return false;
        b = a;
        return true;
    }
    // "-5..25" splits into "-5" and "25". The order test comes last because a and b are set only
    // by the two reads before it.
    return read_number(s.substr(0, dots), lo, hi, a) && read_number(s.substr(dots + 2), lo, hi, b) && a <= b;
}

// "partner" alone, or "partner=CALL".
bool read_partner(const std::string& value, sim_settings& s) {
    // Set before the value is checked; a bad call makes sim_parse refuse the whole text. Clearing
    // the call lets a later bare "partner" undo an earlier "partner=CALL".
    s.partner = true;
    s.partner_call.clear();
    bool digit = false;
    for (char c : value) {
        if (!std::isalnum((unsigned char)c) && c != '/') return false;
        digit = digit || std::isdigit((unsigned char)c);
        s.partner_call += (char)std::toupper((unsigned char)c);
    }
    return value.empty() || (value.size() >= 3 && value.size() <= 8 && digit);
}

// Takes `value` by copy so that the "/h" of a rate can be cut off. Whatever key is not matched by
// the branches is taken for "seed", so the caller must have checked the key against FORMS.
bool read_setting(const std::string& key, std::string value, sim_settings& s) {
    if (key == "rate") {
        if (value.size() > 2 && value.compare(value.size() - 2, 2, "/h") == 0) value.resize(value.size() - 2);
        return read_number(value, 1, 36000, s.pings_per_hour);
    }
    if (key == "snr") return read_range(value, -30, 40, s.snr_lo, s.snr_hi);
    if (key == "lpm") return read_range(value, 1000, 16000, s.lpm_lo, s.lpm_hi);
    if (key == "text") {
        if (value != "qso" && value != "groups") return false;
        s.text = value == "qso" ? SIM_QSO : SIM_GROUPS;
        return true;
    }
    if (key == "partner") return read_partner(value, s);
    double seed;
    // A double holds every 32-bit whole number exactly, so the cast below loses nothing. "7.5" is
    // refused, while "1e3" passes as 1000.
    if (!read_number(value, 0, 4294967295.0, seed) || seed != std::floor(seed)) return false;
    s.seeded = true;
    s.seed = (uint32_t)seed;
    return true;
}

}  // namespace

// ---- the other station's text

std::string sim_invent_call(std::mt19937& rng) {
    std::string c;
    // One draw per statement fixes the order of the draws; inside a single expression the compiler
    // could choose it, and a seed would no longer give the same call everywhere.
    c += LETTERS[rng() % 26];
    c += LETTERS[rng() % 26];
    c += (char)('0' + rng() % 10);
    for (int n = 2 + rng() % 2; n > 0; n--) c += LETTERS[rng() % 26];
    return c;
}

namespace {

// The heard station's text in each stage: calling, the report, the roger, the end.
std::string qso_text(const sim_band& b, int stage) {
    const std::string& a = b.call[1];
    const std::string& h = b.call[0];
    const std::string texts[] = {
        a + " " + h + " " + a + " " + h + " ",
        a + " " + h + " 26 26 " + a + " " + h + " 26 26 ",
        "R26 R26 " + a + " " + h + " R26 R26 ",
        "RRRR RRRR " + h + " ",
        "73 73 " + h + " ",
    };
    // The stage number itself keeps counting up; the texts come round again after five stages, 750
    // s.
    return texts[stage % 5];
}

// Enough five-character groups to last a stage at `lpm` without repeating.
std::string group_text(std::mt19937& rng, double lpm) {
    // Six characters a group, counting the space. At 6000 letters per minute a stage has 150 *
    // 6000 / 60 = 15000 characters, so 2500 groups, and two to spare.
    size_t groups = (size_t)(STAGE * lpm / 60 / 6) + 2;
    std::string t;
    for (size_t g = 0; g < groups; g++) {
        for (int i = 0; i < 5; i++) t += GROUP_LETTERS[rng() % 36];
        t += ' ';
    }
    return t;
}

// Restarts the keying at the first letter of the new text, at band time `t`. The speed is drawn
// first because group_text needs it to size its text. The QSO texts use the calls, so these must
// exist already.
void begin_stage(sim_band& b, int stage, double t) {
    b.stage = stage;
    b.stage_start = t;
    double lpm = uniform(b.rng, b.settings.lpm_lo, b.settings.lpm_hi);
    b.keying = sim_key_text(b.settings.text == SIM_QSO ? qso_text(b, stage) : group_text(b.rng, lpm), lpm);
}

// ---- truth

}  // namespace

// Walks the keying letter by letter over the span of the ping. `u` counts Morse units since
// keyed_from and runs on through the repetitions of the text; `u % units` finds the unit within
// one of them. The unit lists must not be empty, hence the early return.
std::string readable_text(const sim_keying& k, double keyed_from, const sim_ping& p, std::vector<double>* weakest) {
    size_t units = k.mark.size();
    if (units == 0) return "";
    double first = (p.start - keyed_from) / k.unit;
    double last = (p.start + p.length - keyed_from) / k.unit;
    uint64_t u = (uint64_t)std::max(0.0, std::floor(first));
    // back to the first unit of the letter the ping begins in
    while (u > 0 && k.char_at[(u - 1) % units] == k.char_at[u % units]) u--;
    std::string out;
    const size_t n = k.text.size();
    int64_t last_read = -1;  // position (repetition * size + index) of the last letter read
    while ((double)u < last) {
        uint32_t c = k.char_at[u % units];
        uint64_t repetition = u / units;
        bool readable = true, any_mark = false;
        double least = 1e300;
        // The repetition test ends the letter at the end of the text. Without it a text of one
        // letter, whose units all share index 0, would keep this loop running for ever.
        for (; k.char_at[u % units] == c && u / units == repetition; u++) {
            if (!k.mark[u % units]) continue;
            any_mark = true;
            for (double edge : {(double)u, u + 1.0}) {
                // Power 1.0 is the noise in 2500 Hz, 0 dB. Outside the ping the power is 0, so a
                // letter whose marks are cut by its start or end is not readable.
                double power = sim_ping_power(p, keyed_from + edge * k.unit - p.start);
                least = std::min(least, power);
                if (power < 1.0) readable = false;
            }
        }
        // Spaces have no marks and leave last_read alone; the loop below finds them again from the
        // positions.
        if (!any_mark || !readable) continue;
        if (weakest) weakest->push_back(least);
        // Positions go on across repetitions, so neighbours compare correctly there too. With the
        // text "AB ", B is at 1 and the next A at 3; only the space at 2 lies between, so they are
        // joined by " " and not by "~".
        int64_t position = (int64_t)(repetition * n + c);
        if (last_read >= 0) {
            bool skipped = false, space = false;
            for (int64_t q = last_read + 1; q < position; q++) {
                if (k.text[q % n] == ' ') space = true;
                else skipped = true;
            }
            out += skipped ? "~" : space ? " " : "";
        }
        out += k.text[c];
        last_read = position;
    }
    return out;
}

namespace {

// Describes the ping just drawn, before any of it is rendered. `t` must be the band time of sample
// b.samples, since the record's sample index is counted from there. The keying can be read ahead
// because the stage and the partner's text change only between pings.
sim_truth truth_of(const sim_band& b, double t) {
    const sim_ping& p = b.ping;
    sim_truth r;
    double above_from = -1, above_to = -1, best = 0, best_age = 0;
    for (double age = 0; age < p.length; age += TRUTH_STEP) {
        double power = sim_ping_power(p, age);
        if (power > best) best = power, best_age = age;
        if (power < 1.0) continue;
        if (above_from < 0) above_from = age;
        // The end of the last step above the noise, so dips in between, as from fading, still
        // count in the width.
        above_to = age + TRUTH_STEP;
    }
    // A ping that never rises above the noise is dated at its strongest moment and gets width 0.
    r.time = p.start + (above_from < 0 ? best_age : above_from);
    // At 8000 Hz, a ping that crosses the noise 10 ms after it begins is placed 80 samples on.
    r.sample = b.samples + (uint64_t)std::llround(std::max(0.0, r.time - t) * b.rate);
    r.width = above_from < 0 ? 0 : above_to - above_from;
    // `best` is above 0 here, as the rise lasts several steps and the second look already finds
    // power. It can lie slightly under p.peak when the top falls between two looks.
    r.snr = 10 * std::log10(best);
    r.tone = p.tone;
    r.lpm = b.keying.lpm;
    r.text = readable_text(b.keying, b.stage_start, p);
    return r;
}

// ---- noise filters (second-order Butterworth sections)

sim_biquad biquad(bool high, double hz, unsigned rate) {
    // Dividing by the square root of 2 gives the Q of 1/sqrt(2) that makes the section
    // Butterworth. The coefficients are divided by a0, so gain2 and filter take the leading
    // denominator term as 1.
    double w = 2 * M_PI * hz / rate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    double a0 = 1 + alpha;
    sim_biquad q = {};
    q.b0 = (high ? (1 + cw) : (1 - cw)) / 2 / a0;
    q.b1 = (high ? -(1 + cw) : (1 - cw)) / a0;
    q.b2 = q.b0;
    q.a1 = -2 * cw / a0;
    q.a2 = (1 - alpha) / a0;
    return q;
}

// The power gain at one frequency: the squared size of the numerator over that of the denominator,
// evaluated on the unit circle. It leaves the filter's memory untouched.
double gain2(const sim_biquad& q, double hz, unsigned rate) {
    double w = 2 * M_PI * hz / rate;
    double nr = q.b0 + q.b1 * std::cos(w) + q.b2 * std::cos(2 * w), ni = -q.b1 * std::sin(w) - q.b2 * std::sin(2 * w);
    double dr = 1 + q.a1 * std::cos(w) + q.a2 * std::cos(2 * w), di = -q.a1 * std::sin(w) - q.a2 * std::sin(2 * w);
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

double filter(sim_biquad& q, double x) {
    // The new output needs both older values of x and y, so the shifts come after it, the oldest
    // overwritten first.
    double y = q.b0 * x + q.b1 * q.x1 + q.b2 * q.x2 - q.a1 * q.y1 - q.a2 * q.y2;
    q.x2 = q.x1;
    q.x1 = x;
    q.y2 = q.y1;
    q.y1 = y;
    return y;
}

// Counts from the last change of rate, so a change does not make time jump. After 16000 samples at
// 8000 Hz and a change to 11025 Hz, sample 27025 is at 2 + 11025 / 11025 = 3 s.
double band_time(const sim_band& b) { return b.rate_time + (double)(b.samples - b.rate_sample) / b.rate; }

// The mean gap is 3600 / pings_per_hour seconds, 22.5 s at 160 an hour. The renderer counts it
// from the end of the previous ping, so pings never overlap.
double next_gap(sim_band& b) {
    return std::exponential_distribution<double>(b.settings.pings_per_hour / 3600.0)(b.rng);
}

}  // namespace

std::string sim_parse(const std::string& text, sim_settings& s) {
    // Settings read before a failing one stay in `s`, so it is of use only when the result is "".
    // A setting given twice keeps its last value.
    s = DEFAULTS;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? text.size() : comma + 1;
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq);
        std::string form = form_of(key.c_str());
        if (form.empty())
            return "\"" + key + "\" is not a setting of the band: it takes rate=, snr=, lpm=, text=, seed= and "
                   "partner, as in sim:rate=300/h,snr=-5..25,lpm=6000,text=groups,seed=7";
        bool bare = eq == std::string::npos;  // only "partner" stands alone
        if ((bare && key != "partner") || !read_setting(key, bare ? "" : item.substr(eq + 1), s)) return form;
    }
    return "";
}

sim_ping sim_draw_ping(std::mt19937& rng, double start, double snr_lo, double snr_hi, double base_tone) {
    sim_ping p = {};
    p.start = start;
    // Drawn evenly in dB, then turned into a power ratio: 20 dB gives 100.
    p.peak = std::pow(10.0, uniform(rng, snr_lo, snr_hi) / 10);
    p.tone = base_tone + std::clamp(std::normal_distribution<double>(0, TONE_OFFSET)(rng), -TONE_OFFSET_MAX,
                                    TONE_OFFSET_MAX);
    if (uniform(rng, 0, 1) < OVERDENSE_SHARE) {
        p.kind = PING_OVERDENSE;
        p.rise = uniform(rng, 0.02, 0.08);
        // Even on a logarithmic scale: holds from 0.3 to 1.1 s are about as likely as those from
        // 1.1 to 4 s.
        p.hold = std::exp(uniform(rng, std::log(0.3), std::log(4.0)));
        p.decay = uniform(rng, 0.1, 0.4);
        p.fade_db = uniform(rng, 3, 10);
        p.fade_hz = uniform(rng, 0.5, 3);
    } else {
        // Width above the noise at +6 dB or more: mostly under 200 ms, from 20 ms to 1 s.
        double width = std::clamp(std::exp(std::normal_distribution<double>(std::log(0.08), 0.8)(rng)), 0.02, 1.0);
        p.kind = PING_UNDERDENSE;
        p.rise = uniform(rng, 0.002, 0.006);
        // Solves peak * exp(-width / decay) = 1 for the decay: a peak of 100 and a width of 80 ms
        // give 0.08 / 4.61 = 17.4 ms. The floor of 4, about 6 dB, keeps the logarithm well above
        // 0; a peak of 1 would divide by zero.
        p.decay = width / std::log(std::max(p.peak, 4.0));
    }
    // The decay runs until the power is 0.01: for a peak of 100 that takes ln(10000) = 9.2 decays,
    // 160 ms in the example above. The floor of 1 keeps this term from going negative for peaks
    // under -20 dB.
    p.length = p.rise + p.hold + p.decay * std::log(std::max(100 * p.peak, 1.0));
    return p;
}

namespace {

// The overdense ping's slow fading while it holds: 0 dB down to fade_db under its peak.
double fading(const sim_ping& p, double age) {
    // 1 - cos runs from 0 to 2, hence 20 and not 10 under it. With fade_db 6 the lowest point is
    // 10^-0.6, a quarter of the peak. At age 0 the factor is 1, so the hold joins the rise without
    // a step.
    return std::pow(10.0, -p.fade_db * (1 - std::cos(2 * M_PI * p.fade_hz * age)) / 20);
}

}  // namespace

double sim_ping_amplitude(const sim_ping& p, double age) {
    // A sine of amplitude A has power A * A / 2, which gives the 2. A power ratio of 100 becomes
    // sqrt(2 * 100 * 4) = 28.3 sample units.
    return std::sqrt(2 * sim_ping_power(p, age) * SIM_NOISE_2500);
}

double sim_ping_power(const sim_ping& p, double age) {
    if (age < 0 || age >= p.length) return 0;
    // The square makes the amplitude grow linearly from 0.
    if (age < p.rise) return p.peak * (age / p.rise) * (age / p.rise);
    age -= p.rise;
    if (age < p.hold) return p.peak * fading(p, age);
    // The fading is frozen at its value when the hold ends, so the decay starts from there without
    // a jump. An underdense ping has hold and fade_db 0, which makes the factor 1.
    return p.peak * fading(p, p.hold) * std::exp(-(age - p.hold) / p.decay);
}

sim_keying sim_key_text(const std::string& text, double lpm) {
    sim_keying k;
    k.text = text;
    k.lpm = lpm;
    k.unit = 6.0 / lpm;
    auto add = [&k](size_t n, bool mark, uint32_t c) {
        k.mark.insert(k.mark.end(), n, mark);
        k.char_at.insert(k.char_at.end(), n, c);
    };
    for (uint32_t c = 0; c < text.size(); c++) {
        char ch = text[c];
        if (ch == ' ') {
            add(4, false, c);  // 3 already follow the letter
            continue;
        }
        const char* code = sim_morse(ch);
        // A character without Morse gets no units but keeps its place in `text`, so the indices in
        // char_at stay right.
        if (!code) continue;
        for (const char* e = code; *e; e++) {
            add(*e == '-' ? 3 : 1, true, c);
            add(1, false, c);
        }
        // Together with the gap after the last element this makes the 3 between letters. "A "
        // takes 1 + 1 + 3 + 1 + 2 + 4 = 12 units, 12 ms at 6000 letters per minute.
        add(2, false, c);
    }
    return k;
}

const char* sim_morse(char c) {
    if (c >= 'A' && c <= 'Z') return MORSE[c - 'A'];
    if (c >= '0' && c <= '9') return MORSE[26 + c - '0'];
    return nullptr;
}

bool sim_key_down(const sim_keying& k, double t) {
    // The empty test prevents a modulo by zero, and the sign test a cast of a negative number to
    // unsigned.
    if (k.mark.empty() || t < 0) return false;
    return k.mark[(uint64_t)(t / k.unit) % k.mark.size()];
}

void sim_noise_init(sim_noise& n, unsigned rate, double power_2500) {
    n.high = biquad(true, 300, rate);
    // The cutoff must stay below half the sample rate; the limit takes effect under 6000 Hz, for
    // example 1800 Hz at a rate of 4000.
    n.low = biquad(false, std::min(2700.0, 0.45 * rate), rate);
    double g = gain2(n.high, 1000, rate) * gain2(n.low, 1000, rate);
    // White noise of variance w * w spreads evenly over rate / 2 Hz, and the filters pass the
    // share `g` of it at 1000 Hz. Setting w * w * g / (rate / 2) to power_2500 / 2500 and solving
    // gives this: at 8000 Hz and power 4, with g near 1, about 2.5.
    n.white = std::sqrt(power_2500 / 2500 * (rate / 2.0) / g);
}

double sim_noise_sample(sim_noise& n, std::mt19937& rng) {
    double x = std::normal_distribution<double>(0, n.white)(rng);
    return filter(n.low, filter(n.high, x));
}

void sim_band_start(sim_band& b, const sim_settings& s, unsigned rate) {
    b.settings = s;
    b.rng.seed(s.seeded ? s.seed : std::random_device()());
    b.rate = rate;
    b.samples = b.rate_sample = 0;
    b.rate_time = 0;
    // The calls come before begin_stage, which puts them into the text, and the settings and the
    // seed before both.
    b.call[0] = sim_invent_call(b.rng);
    b.call[1] = sim_invent_call(b.rng);
    b.base_tone = uniform(b.rng, 800, 1200);
    begin_stage(b, 0, 0);
    b.in_ping = false;
    b.phase = 0;
    b.next_ping = next_gap(b);
    sim_noise_init(b.noise, rate, SIM_NOISE_2500);
}

void sim_band_set_rate(sim_band& b, unsigned rate) {
    if (rate == b.rate) return;
    // Must come before the two lines below: band_time still needs the old rate and its starting
    // sample. Sample times are in seconds, so a ping in progress carries on at the new rate.
    b.rate_time = band_time(b);
    b.rate_sample = b.samples;
    b.rate = rate;
    sim_noise_init(b.noise, rate, SIM_NOISE_2500);
}

void sim_band_render(sim_band& b, uint8_t* out, size_t count, std::vector<sim_truth>* truth, const float* carried) {
    for (size_t i = 0; i < count; i++, b.samples++) {
        double t = band_time(b);
        if (!b.in_ping) {
            // The heard station moves to its next stage between pings only, so that a ping
            // carries one text.
            int stage = (int)(t / STAGE);
            if (stage != b.stage && !b.settings.partner) begin_stage(b, stage, t);
            if (t >= b.next_ping) {
                b.ping = sim_draw_ping(b.rng, t, b.settings.snr_lo, b.settings.snr_hi, b.base_tone);
                b.in_ping = true;
                b.phase = 0;
                if (truth) truth->push_back(truth_of(b, t));
            }
        }
        // 128 is the zero line of unsigned 8-bit audio. Noise is drawn for every sample, with or
        // without a ping.
        double v = 128.0 + sim_noise_sample(b.noise, b.rng);
        if (b.in_ping) {
            double age = t - b.ping.start;
            if (age >= b.ping.length) {
                b.in_ping = false;
                b.next_ping = t + next_gap(b);
            } else {
                if (carried) v += sim_ping_amplitude(b.ping, age) * carried[i];
                else if (sim_key_down(b.keying, t - b.stage_start))
                    v += sim_ping_amplitude(b.ping, age) * std::sin(b.phase);
                // The phase advances while the key is up too, so the tone stays coherent from one
                // mark to the next. Wrapping it keeps its precision over long pings.
                b.phase = std::fmod(b.phase + 2 * M_PI * b.ping.tone / b.rate, 2 * M_PI);
            }
        }
        long s = std::lround(v);
        // Clips like an overdriven converter; a bare cast would wrap 256 round to 0.
        out[i] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
    }
}

const char* const SIM_TRUTH_HEADER = "# time_s sample width_s snr_db tone_hz lpm text";

std::string sim_truth_line(const sim_truth& t) {
    char line[160];
    std::snprintf(line, sizeof line, "%.6f %llu %.4f %+.1f %.1f %.0f ", t.time, (unsigned long long)t.sample, t.width,
                  t.snr, t.tone, t.lpm);
    // The text is appended outside the fixed buffer because its length has no set limit.
    return line + t.text;
}

// ---- the capture source

namespace {

// The lock covers only the truth file. The band and the other fields are used without it, so
// sim_capture_open and sim_capture_read must not run at the same time.
struct sim_source {
    bool started = false;
    std::string settings;  // as given after "sim:"
    std::string seed;      // KESTRA_SIM_SEED
    std::string truth_path;
    std::mutex truth_lock;  // the partner writes its lines from a thread of its own
    FILE* truth = nullptr;
    sim_band band;
    std::vector<sim_truth> records;
    double wall_offset = 0;        // wall-clock time minus band time in this sampling run, s
    uint64_t partner_version = 0;  // of the partner's keying that the band keys
};
sim_source& source = *new sim_source();  // outlives exit: the capture thread may still read

// The partner keys on the wall clock's periods; the band follows it between pings.
void follow_partner(sim_band& b) {
    // Waiting for the end of a ping keeps one text in each ping, as the renderer does with stages.
    if (!b.settings.partner || b.in_ping) return;
    partner_keying k = sim_partner_keying(source.wall_offset + band_time(b));
    if (k.version == source.partner_version) return;
    b.keying = sim_key_text(k.text, k.lpm);
    // From wall-clock to band time: with an offset of 1000 s, keying begun at 1030 starts at band
    // time 30.
    b.stage_start = k.keyed_from - source.wall_offset;
    source.partner_version = k.version;
}

// A sampling run begins: its samples follow the wall clock from now on.
void begin_run(const sim_settings& s) {
    // Band time stands still between runs while the wall clock goes on, so the offset is taken
    // anew for each run.
    source.wall_offset = tap_now() - band_time(source.band);
    // Stands for no keying taken yet, so the first read fetches the partner's text and converts
    // its start with the new offset.
    source.partner_version = UINT64_MAX;
    if (s.partner) sim_partner_start(s);
}

}  // namespace

void sim_truth_note(const std::string& line) {
    std::lock_guard<std::mutex> g(source.truth_lock);
    if (!source.truth) return;
    std::fprintf(source.truth, "%s\n", line.c_str());
    // Flushed line by line, so that a reader of the file sees each ping at once.
    std::fflush(source.truth);
}

bool sim_capture_open(unsigned rate, const std::string& settings, const std::string& seed,
                      const std::string& truth_path, std::string& why) {
    // Opening again with nothing but the rate changed continues the same band: same calls, same
    // place in the random sequence, and a truth file that is not emptied. A change in any of the
    // others starts afresh.
    if (source.started && settings == source.settings && seed == source.seed && truth_path == source.truth_path) {
        sim_band_set_rate(source.band, rate);
        begin_run(source.band.settings);
        return true;
    }
    sim_settings s;
    std::string problem = sim_parse(settings, s);
    if (!problem.empty()) {
        why = problem;
        return false;
    }
    // A seed= in the settings wins over the one handed in separately. Base 0 below also reads
    // "0x10" as 16.
    if (!s.seeded && !seed.empty()) {
        s.seeded = true;
        s.seed = (uint32_t)std::stoul(seed, nullptr, 0);
    }
    {
        std::lock_guard<std::mutex> g(source.truth_lock);
        if (source.truth) std::fclose(source.truth);
        source.truth = nullptr;
        if (!truth_path.empty()) {
            source.truth = std::fopen(truth_path.c_str(), "w");
            if (!source.truth)
                std::fprintf(stderr, "KESTRA_SIM_TRUTH=%s: cannot write the file: %s; the band goes on without it.\n",
                             truth_path.c_str(), std::strerror(errno));
            else
                std::fprintf(source.truth, "%s\n", SIM_TRUTH_HEADER);
        }
    }
    source.started = true;
    source.settings = settings;
    source.seed = seed;
    source.truth_path = truth_path;
    // Comes before begin_run, which reads the band time that this sets back to 0.
    sim_band_start(source.band, s, rate);
    begin_run(s);
    return true;
}

void sim_capture_read(uint8_t* out, size_t count) {
    follow_partner(source.band);
    source.records.clear();
    sim_band_render(source.band, out, count, &source.records);
    for (const sim_truth& t : source.records) sim_truth_note(sim_truth_line(t));
}
