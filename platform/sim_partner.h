// The practice partner on the simulated band ("sim:partner", "sim:partner=CALL"): a station
// on the station's period grid that hears the station's transmitter through the sound tap
// (the right channel, while the transmitter is keyed), through pings and noise of the
// band's own model, reads it with the decoder, answers by the procedure of
// platform/partner, and logs the complete contact in kestra.adi.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture_sim.h"
#include "platform/partner.h"
#include "platform/sound_tap.h"

// The partner's receiver: a band of its own, with the band's settings and its own pings,
// whose pings carry the station's transmitter. Arrivals have no memory, so that its time
// may run only while it listens.
void partner_ear_start(sim_band& ear, const sim_settings& s, uint32_t seed);
// What the partner's receiver gives from `length` s of the station's transmitter from
// wall-clock time `from`: unsigned 8-bit samples at `rate` Hz.
std::vector<uint8_t> partner_hear(sim_band& ear, const std::vector<tap_chunk>& sent, double from, double length,
                                  unsigned rate);
// What the decoder reads of each ping found in a recording, expecting `lpm` (it finds the
// speed within half of it either way).
std::vector<std::string> partner_copy(const std::vector<uint8_t>& rx, unsigned rate, double lpm);

// Starts the partner once, on the band's settings, on the period grid of kestra.ini
// (1.0-minute periods for Period=1, else 2.5 minutes). Later calls do nothing. Its lines
// go to the band's truth file: one a period, what it sent or what it copied.
void sim_partner_start(const sim_settings& s);

// What the partner keys in the period around a wall-clock time.
struct partner_keying {
    std::string text;   // "" in the periods in which it listens
    double keyed_from;  // wall-clock time at which its keying began, s
    double lpm;         // its speed
    uint64_t version;   // changes whenever the text or its start does
};
partner_keying sim_partner_keying(double wall);
