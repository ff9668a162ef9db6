// The practice partner's ear: the station's keyer as it leaves the card, through the
// band's pings and noise, read by the decoder, and what the procedure makes of it.
#include "platform/sim_partner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/config.h"
#include "core/loop.h"
#include "transmit/tx.h"

namespace {

const double FROM = 1705320120.0;  // 2024-01-15 12:02:00 UTC, a period's start
const double PERIOD = 60;

// One period of the station's transmitter keying `message` (ended by "<", as message
// lines are) at 2000 lpm on 1000 Hz, as the tap hands it over.
std::vector<tap_chunk> transmitted(const std::string& message) {
    unsigned char table[TX_SINUS_SIZE];
    char text[640];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, message.data(), message.size());
    unsigned char* saved_sinus = tx_sinus;
    char* saved_text = txtext;
    tx_sinus = table;
    txtext = text;
    DSP_SPEED = 11025;
    TXSPEED = 2000;
    TXTONE = 1000;
    FPU = 1;
    PLAYBUF = 1024;
    reset_run_state();
    TX = 1;
    TXlen = (int)message.find('<');
    set_tx();
    set_sine();
    int stream = 0;
    tap_listen(true);
    tap_stream_open(&stream, DSP_SPEED, 255, 255, FROM);
    std::vector<unsigned char> buffer(PLAYBUF);
    for (int n = 0; n < PERIOD * DSP_SPEED / PLAYBUF; n++) {
        puni_tx_signal(buffer.data());
        tap_stream_fill(&stream, buffer.data(), buffer.size());
    }
    tap_stream_close(&stream, FROM + PERIOD);
    std::vector<tap_chunk> out = tap_take(FROM + PERIOD);
    tap_listen(false);
    TX = 0;
    tx_sinus = saved_sinus;
    txtext = saved_text;
    return out;
}

std::vector<std::string> copy_of(const std::string& band, const std::vector<tap_chunk>& sent) {
    sim_settings s;
    EXPECT_EQ(sim_parse(band, s), "");
    sim_band ear;
    partner_ear_start(ear, s, 7);
    return partner_copy(partner_hear(ear, sent, FROM, PERIOD, 11025), 11025, 2000);
}

TEST(PartnerEar, ReadsTheStationsCallsThroughThePingsAndAnswersWithItsReport) {
    std::vector<tap_chunk> sent = transmitted("OK1DEF N0CALL OK1DEF N0CALL OK1DEF N0CALL <");
    ASSERT_FALSE(sent.empty());
    std::vector<std::string> copied = copy_of("rate=1800/h,snr=15..25", sent);
    std::string all;
    for (const std::string& c : copied) all += "|" + c;
    EXPECT_GE(copied.size(), 5u) << all;
    EXPECT_NE(all.find("N0CALL"), std::string::npos) << all;
    partner_state s = partner_step(partner_begin("OK1DEF", "26"), copied);
    EXPECT_EQ(s.stage, PS_REPORT) << all;
    EXPECT_EQ(s.other, "N0CALL") << all;
}

// What never reaches it: no ping in the period, or pings under the noise, or nothing sent.
TEST(PartnerEar, CopiesNothingWhenTheTransmissionNeverReachesIt) {
    std::vector<tap_chunk> sent = transmitted("OK1DEF N0CALL OK1DEF N0CALL OK1DEF N0CALL <");
    for (const char* band : {"rate=1/h", "rate=1800/h,snr=-30"}) {
        std::vector<std::string> copied = copy_of(band, sent);
        EXPECT_TRUE(copied.empty()) << band << ": " << (copied.empty() ? "" : copied[0]);
    }
    EXPECT_TRUE(copy_of("rate=1800/h,snr=15..25", {}).empty());
}

}  // namespace
