// The practice partner's ear scored against what the station sent.
//
// For each range of peak SNR (in 2500 Hz) and each speed of the station, periods of 60 s
// in which the station keys one message the whole period at 11025 Hz, heard through the
// band's pings (160 an hour, the band's default, and 600 an hour) and noise, read by the
// decoder at the speed agreed (TxSpeed), and taken by the procedure from the stage that
// message answers: both calls (message 1 of the templates) from CQ, "R" and the report
// (message 3) from the partner's report. "on" is the share of periods after which the
// partner moves on as it should, "wrong" the share after which it holds a call or report
// that was not sent; "pings" the pings the receiver found per period.
//
// Usage: partner [PERIODS] (20 by default)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/finder.h"
#include "platform/sim_partner.h"

namespace {

const double PERIOD = 60, FROM = 1705320120.0;
const unsigned RATE = 11025;
const double TONE = 1000;

// What the tap hands over while the station keys `text` over and over for a period.
std::vector<tap_chunk> keyed(const std::string& text, double lpm) {
    sim_keying k = sim_key_text(text, lpm);
    tap_chunk c = {FROM, RATE, std::vector<float>((size_t)(PERIOD * RATE))};
    for (size_t i = 0; i < c.right.size(); i++) {
        double t = (double)i / RATE;
        if (sim_key_down(k, t)) c.right[i] = (float)std::sin(2 * M_PI * TONE * t);
    }
    return {c};
}

struct score {
    int on = 0, wrong = 0, pings = 0;
};

score run(const char* band, double lpm, int periods, partner_stage from, const std::string& text) {
    sim_settings s;
    sim_parse(band, s);
    std::vector<tap_chunk> sent = keyed(text, lpm);
    score sc;
    for (int n = 0; n < periods; n++) {
        sim_band ear;
        partner_ear_start(ear, s, 1000 + n);
        std::vector<uint8_t> rx = partner_hear(ear, sent, FROM, PERIOD, RATE);
        sc.pings += (int)find_pings(rx.data(), rx.size(), RATE).size();
        partner_state p = partner_begin("OK1DEF", "26");
        p.stage = from;
        if (from != PS_CQ) p.other = "N0CALL", p.own_call = true;
        partner_state q = partner_step(p, partner_copy(rx, RATE, lpm));
        bool right = from == PS_CQ ? q.stage == PS_REPORT && q.other == "N0CALL"
                                   : q.stage == PS_RRR && q.other_report == "27";
        bool wrong = (!q.other.empty() && q.other != "N0CALL") || (!q.other_report.empty() && q.other_report != "27");
        sc.on += right;
        sc.wrong += wrong;
    }
    return sc;
}

}  // namespace

int main(int argc, char** argv) {
    int periods = argc > 1 ? std::atoi(argv[1]) : 20;
    const char* snrs[] = {"-5..5", "5..15", "15..25"};
    const double speeds[] = {1000, 2000, 4000, 8000};
    struct message {
        const char* what;
        partner_stage from;
        std::string text;
    } messages[] = {
        {"both calls, from CQ", PS_CQ, "OK1DEF N0CALL OK1DEF N0CALL OK1DEF N0CAL"},
        {"R and report, from its report", PS_REPORT, "R27 R27 N0CALL R27 R27 "},
    };
    for (const char* rate : {"160/h", "600/h"}) {
        for (const message& m : messages) {
            std::printf("\n%s, %s pings, %d periods of 60 s each\n", m.what, rate, periods);
            std::printf("%-10s %6s %7s %6s %6s\n", "snr dB", "lpm", "pings", "on %", "wrong %");
            for (const char* snr : snrs) {
                for (double lpm : speeds) {
                    std::string band = std::string("rate=") + rate + ",snr=" + snr;
                    score sc = run(band.c_str(), lpm, periods, m.from, m.text);
                    std::printf("%-10s %6.0f %7.1f %6.0f %6.0f\n", snr, lpm, (double)sc.pings / periods,
                                100.0 * sc.on / periods, 100.0 * sc.wrong / periods);
                }
            }
        }
    }
    return 0;
}
