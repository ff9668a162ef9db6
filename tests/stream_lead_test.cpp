#include "platform/stream_lead.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint8_t QUIET = 128;
const int LEN = 8;
const int FREQ = 1000;  // a sample a millisecond

// The program's stream: `quiet` samples of silence, then a count 1, 2, ...
std::vector<uint8_t> program(long quiet) {
    std::vector<uint8_t> s(400, QUIET);
    for (size_t i = (size_t)quiet; i < s.size(); i++) s[i] = (uint8_t)(i - (size_t)quiet + 1);
    return s;
}

// The library's side of a stream: buffers free to fill, and what was filled, in order.
struct library {
    stream_lead lead;
    long free;
    std::vector<uint8_t> played;
    double restarted;  // what the device tells of its last restart
};

// One tick of the program, as the stream calls run it: the library's free buffers are
// filled while the lead can, and the program fills the buffers the lead wants.
void tick(library& b, const std::vector<uint8_t>& in, double now, double queued) {
    for (;;) {
        while (b.free > 0 && lead_ready(b.lead)) {
            uint8_t out[LEN];
            lead_give(b.lead, out);
            b.played.insert(b.played.end(), out, out + LEN);
            b.free--;
        }
        if (!lead_wants(b.lead, b.free > 0)) return;
        lead_take(b.lead, in.data() + b.lead.taken, now, queued, b.restarted);
    }
}

long first_sound(const std::vector<uint8_t>& s) {
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] != QUIET) return (long)i;
    return -1;
}

struct lead_case {
    const char* what;
    long quiet;       // the program's leading silence, samples
    double late;      // seconds from the opening to the program's first buffer
    double queued;    // seconds of sound the device has queued
    double restart;   // seconds from the first buffer to the device's restart; 0 none
    long expected;    // stream position of the first sound
};

class LeadCases : public testing::TestWithParam<lead_case> {};

// The library offers four buffers at the start and one a tick after (a tick a buffer):
// the first sound is placed two buffers plus its silence after the opening, less what
// the device has queued, the time the program took and, with nothing queued, the time
// to the device's restart, and everything after it follows unchanged.
TEST_P(LeadCases, PlacesTheFirstSoundAndKeepsEverythingAfterIt) {
    const lead_case& c = GetParam();
    std::vector<uint8_t> in = program(c.quiet);
    double first_buffer = 100.0 + c.late;
    library b = {lead_open(LEN, FREQ, 100.0), 4, {}, c.restart ? first_buffer + c.restart : 0};
    for (int t = 0; t < 30; t++, b.free++) tick(b, in, 100.0 + c.late + t * 0.008, c.queued);
    long first = first_sound(b.played);
    ASSERT_EQ(first, c.expected);
    for (size_t i = 0; (size_t)first + i < b.played.size(); i++)
        ASSERT_EQ(b.played[(size_t)first + i], in[(size_t)c.quiet + i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeadCases,
    testing::Values(lead_case{"nothing_queued_two_buffers_before", 20, 0, 0, 0, 2 * LEN + 20},
                    lead_case{"no_leading_silence", 0, 0, 0, 0, 2 * LEN},
                    lead_case{"a_late_first_buffer_shortens_the_silence", 20, 0.005, 0, 0, 2 * LEN + 15},
                    lead_case{"queued_sound_shortens_it", 100, 0, 0.05, 0, 2 * LEN + 100 - 50},
                    lead_case{"beyond_the_silence_the_sound_comes_first", 10, 0, 0.05, 0, 0},
                    lead_case{"queued_longer_than_all_silence", 0, 0, 0.2, 0, 0},
                    lead_case{"nothing_queued_the_restart_shortens_it", 40, 0, 0, 0.006, 2 * LEN + 40 - 6},
                    lead_case{"a_restart_after_the_mixing_period_is_another", 40, 0, 0, 0.05, 2 * LEN + 40},
                    lead_case{"with_sound_queued_no_restart_counts", 40, 0, 0.01, 0.005, 2 * LEN + 40 - 10}),
    [](const testing::TestParamInfo<lead_case>& i) { return std::string(i.param.what); });

// Through the leading silence the program runs ahead of the library, a few buffers at a
// time, so that its first sound is known before the library's buffer for it is filled.
TEST(StreamLead, ThroughTheSilenceTheProgramRunsAheadBoundedly) {
    std::vector<uint8_t> in = program(300);
    library b = {lead_open(LEN, FREQ, 0.0), 1, {}, 0};
    tick(b, in, 0.0, 0.1);  // 100 samples queued: the program maps 100 samples back
    EXPECT_EQ(b.played.size(), (size_t)LEN);
    EXPECT_GE(b.lead.taken + b.lead.shift, 2L * LEN);
    // Two buffers and 20 ms (20 samples) past the library's, and a buffer's rounding.
    EXPECT_LE(b.lead.taken + b.lead.shift, 3L * LEN + 20 + LEN);
    EXPECT_FALSE(lead_wants(b.lead, false));
}

}  // namespace
