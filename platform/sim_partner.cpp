#include "platform/sim_partner.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "dsp/decode.h"
#include "dsp/finder.h"
#include "platform/adif.h"
#include "platform/files.h"

namespace {

const double MARGIN = 0.05;     // s of noise on either side of a ping for the decoder
const double LOOK = 0.1;        // s between the listener's looks at the tap
const uint32_t EAR_SEED = 0x5a17;  // the receiver's pings differ from the band's own

std::string utc(double t) {
    std::time_t s = (std::time_t)std::floor(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

std::string quoted(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : "|") + p;
    return "\"" + s + "\"";
}

}  // namespace

void partner_ear_start(sim_band& ear, const sim_settings& s, uint32_t seed) {
    sim_settings own = s;
    own.seeded = true;
    own.seed = seed ^ EAR_SEED;
    sim_band_start(ear, own, 11025);
}

std::vector<uint8_t> partner_hear(sim_band& ear, const std::vector<tap_chunk>& sent, double from, double length,
                                  unsigned rate) {
    size_t n = (size_t)(length * rate);
    std::vector<float> tx(n, 0.0f);
    for (const tap_chunk& c : sent) {
        if (c.rate != rate) continue;
        long first = std::lround((c.t - from) * rate);
        for (size_t i = 0; i < c.right.size(); i++) {
            long j = first + (long)i;
            if (j >= 0 && (size_t)j < n) tx[(size_t)j] += c.right[i];
        }
    }
    sim_band_set_rate(ear, rate);
    std::vector<uint8_t> rx(n);
    sim_band_render(ear, rx.data(), n, nullptr, tx.data());
    return rx;
}

std::vector<std::string> partner_copy(const std::vector<uint8_t>& rx, unsigned rate, double lpm) {
    std::vector<std::string> out;
    size_t margin = (size_t)(MARGIN * rate);
    for (const ping& p : find_pings(rx.data(), rx.size(), rate)) {
        size_t a = p.start > margin ? p.start - margin : 0;
        size_t b = std::min(rx.size(), p.start + p.width + margin);
        cw_decoded d = cw_decode(&rx[a], b - a, (int)rate, p.tone_hz, lpm);
        if (!d.text.empty()) out.push_back(d.text);
    }
    return out;
}

namespace {

struct partner_station {
    std::mutex lock;  // the state and what follows from it, between the listener and the band
    bool started = false;
    double period = 150;        // s
    double station_lpm = 2000;  // the speed it expects the station to send at
    partner_state state;
    int station_parity = -1;    // period index modulo 2 of the station's last transmission; -1 none yet
    double contact_from = -1;   // the first period of the contact, wall-clock s
    uint64_t changes = 0;       // of the state or the parity: of what it keys
    double lpm = 2000;          // its own speed
    sim_band ear;
};
partner_station& station = *new partner_station();  // outlives exit: its thread may still run

long period_of(double t) { return (long)std::floor(t / station.period); }

bool sends_in(long k) { return station.station_parity < 0 || (int)(k & 1) != station.station_parity; }

// What two stations agree on before they try a meteor-scatter contact: the period grid
// (1.0-minute periods for Period=1, else 2.5 minutes) and the speed (TxSpeed=), here from
// the station's kestra.ini as it stands at start-up. The first line of a key counts.
void agree_from_ini() {
    std::ifstream in(dos_path("kestra.ini"));
    bool period = false, speed = false;
    for (std::string line; std::getline(in, line);) {
        std::string head = line.substr(0, 8);
        for (char& c : head) c = (char)std::tolower((unsigned char)c);
        if (!period && head.compare(0, 7, "period=") == 0) {
            period = true;
            station.period = line.compare(7, 1, "1") == 0 ? 60 : 150;
        }
        if (!speed && head == "txspeed=") {
            speed = true;
            double lpm = std::atof(line.c_str() + 8);
            if (lpm > 0) station.station_lpm = lpm;
        }
    }
}

void log_contact(const partner_state& s, double on, double off) {
    adif_contact c = {s.call, (std::time_t)on, (std::time_t)off, s.other_report, s.report,
                      "Practice contact with the simulated partner " + s.call};
    std::string why;
    std::string path = dos_path("kestra.adi");
    if (adif_append(path.c_str(), c, why))
        sim_truth_note("partner " + utc(off) + " logged " + s.call + " in kestra.adi");
    else
        std::fprintf(stderr, "The contact with %s is not in kestra.adi: %s.\n", s.call.c_str(), why.c_str());
}

// The end of period k: a period in which the station transmitted (or was due to) is one
// the partner listened in; in the others it sent its text.
void finish(long k, const std::vector<tap_chunk>& heard_chunks) {
    double from = k * station.period, to = from + station.period;
    unsigned rate = 0;  // of what the station sent in the period; 0 = nothing reached the air
    for (const tap_chunk& c : heard_chunks)
        if (c.t >= from && c.t < to) rate = c.rate;
    std::unique_lock<std::mutex> l(station.lock);
    if (rate == 0 && sends_in(k)) {
        std::string sent = partner_text(station.state);
        l.unlock();
        sim_truth_note("partner " + utc(from) + " sent \"" + sent + "\"");
        return;
    }
    l.unlock();
    std::vector<std::string> copied;
    if (rate)
        copied = partner_copy(partner_hear(station.ear, heard_chunks, from, station.period, rate), rate,
                              station.station_lpm);
    l.lock();
    partner_state before = station.state;
    station.state = partner_step(before, copied);
    if (rate && station.station_parity != (int)(k & 1)) {
        station.station_parity = (int)(k & 1);
        station.changes++;
    }
    if (station.state.stage != before.stage) {
        station.changes++;
        if (station.contact_from < 0) station.contact_from = from;
    }
    partner_state now = station.state;
    double began = station.contact_from;
    l.unlock();
    sim_truth_note("partner " + utc(from) + " copied " + quoted(copied) + " next " + partner_stage_name(now.stage));
    if (now.stage == PS_END && before.stage != PS_END) log_contact(now, began, to);
}

void listen() {
    std::vector<tap_chunk> chunks;
    long current = period_of(tap_now());
    for (;;) {
        timespec pause = {0, (long)(LOOK * 1e9)};
        nanosleep(&pause, nullptr);
        double now = tap_now();
        for (tap_chunk& c : tap_take(now)) chunks.push_back(std::move(c));
        long k = period_of(now);
        if (k == current) continue;
        if (k > current) finish(current, chunks);
        current = k;
        double from = k * station.period;
        chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                    [from](const tap_chunk& c) { return c.t + (double)c.right.size() / c.rate <= from; }),
                     chunks.end());
    }
}

}  // namespace

void sim_partner_start(const sim_settings& s) {
    std::lock_guard<std::mutex> g(station.lock);
    if (station.started) return;
    station.started = true;
    agree_from_ini();
    std::mt19937 rng(s.seeded ? s.seed : std::random_device()());
    std::string call = s.partner_call.empty() ? sim_invent_call(rng) : s.partner_call;
    std::string report = std::string(1, (char)('2' + rng() % 2)) + (char)('6' + rng() % 4);
    station.state = partner_begin(call, report);
    station.lpm = s.lpm_lo == s.lpm_hi ? s.lpm_lo : std::uniform_real_distribution<double>(s.lpm_lo, s.lpm_hi)(rng);
    partner_ear_start(station.ear, s, (uint32_t)rng());
    tap_listen(true);
    std::thread(listen).detach();
}

partner_keying sim_partner_keying(double wall) {
    std::lock_guard<std::mutex> g(station.lock);
    long k = period_of(wall);
    partner_keying p;
    p.keyed_from = k * station.period;
    p.text = sends_in(k) ? partner_text(station.state) : "";
    p.version = ((uint64_t)k << 24) ^ station.changes;
    p.lpm = station.lpm;
    return p;
}
