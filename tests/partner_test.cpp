#include "platform/partner.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace {

// One listen period of a contact: what the partner copied, and what it sends after it.
struct period {
    std::vector<std::string> copied;
    partner_stage stage;
    std::string text;
};

void run_contact(partner_state s, const std::vector<period>& periods) {
    for (size_t i = 0; i < periods.size(); i++) {
        s = partner_step(s, periods[i].copied);
        EXPECT_EQ(partner_stage_name(s.stage), std::string(partner_stage_name(periods[i].stage))) << "period " << i;
        EXPECT_EQ(partner_text(s), periods[i].text) << "period " << i;
    }
}

// The station's side in pings of the shipped templates, N0CALL working OK1DEF with 27.
TEST(Partner, WorksTheStationThatAnswersItsCq) {
    partner_state s = partner_begin("OK1DEF", "26");
    EXPECT_EQ(partner_text(s), "CQ OK1DEF CQ OK1DEF ");
    run_contact(s, {
                       {{}, PS_CQ, "CQ OK1DEF CQ OK1DEF "},  // nothing reached it: CQ again
                       {{"DEF N0CALL OK1D", "L OK1DEF N0CALL OK"}, PS_REPORT, "N0CALL OK1DEF 26 26 N0CALL OK1DEF "},
                       {{"F 27 27 N0CA"}, PS_ROGER, "R26 R26 OK1DEF R26 R26 "},
                       {{"R27 R2"}, PS_END, "73 N0CALL OK1DEF 73 "},
                       {{"RRR"}, PS_END, "73 N0CALL OK1DEF 73 "},
                   });
}

TEST(Partner, AnswersTheStationsCqAndSendsRrrOnItsRoger) {
    run_contact(partner_begin("OK1DEF", "26"),
                {
                    {{"Q N0CALL CQ N0CALL C"}, PS_CALLS, "N0CALL OK1DEF N0CALL OK1DEF "},
                    {{"N0CALL OK1DEF 27"}, PS_ROGER, "R26 R26 OK1DEF R26 R26 "},  // calls and report together
                    {{"N0CALL 27 27"}, PS_ROGER, "R26 R26 OK1DEF R26 R26 "},      // no roger yet
                    {{"RRRR N0CALL RR"}, PS_END, "73 N0CALL OK1DEF 73 "},
                });
    run_contact(partner_begin("OK1DEF", "26"),
                {
                    {{"1DEF N0CALL OK1DEF N0CALL OK1"}, PS_REPORT, "N0CALL OK1DEF 26 26 N0CALL OK1DEF "},
                    {{"R27 R27 N0CALL R2"}, PS_RRR, "RRRR OK1DEF RRRR OK1DEF "},
                    {{"R27 R27"}, PS_RRR, "RRRR OK1DEF RRRR OK1DEF "},  // the station did not get the RRRR
                    {{" 73 OK1DEF N0"}, PS_END, "73 N0CALL OK1DEF 73 "},
                });
}

struct step_case {
    const char* what;
    partner_stage before;
    std::vector<std::string> copied;
    partner_stage after;
    const char* other;  // the station's call the partner holds afterwards
};

class PartnerStep : public testing::TestWithParam<step_case> {};

TEST_P(PartnerStep, Case) {
    const step_case& c = GetParam();
    partner_state s = partner_begin("OK1DEF", "26");
    s.stage = c.before;
    partner_state n = partner_step(s, c.copied);
    EXPECT_STREQ(partner_stage_name(n.stage), partner_stage_name(c.after));
    EXPECT_EQ(n.other, c.other);
}

const step_case STEPS[] = {
    // A word cut by the ping's edge looks like a call; only whole words name the station.
    {"a call cut at the ping's start is no call", PS_CQ, {"K1DEF N0CALL"}, PS_CQ, ""},
    {"a call cut at the ping's end is no call", PS_CQ, {"OK1DEF N0CA"}, PS_CQ, ""},
    {"a fragment's inner call is the station's", PS_CQ, {"F N0CALL OK1DEF", "L N0CALL O"}, PS_REPORT, "N0CALL"},
    {"a call copied once may be misread: not taken yet", PS_CQ, {"X N0CALE OK1DEF X"}, PS_CQ, ""},
    {"the own call with a letter lost is not the station", PS_CQ, {"Q K1DEF OK1DEF X"}, PS_CQ, ""},
    {"two words run together are no call", PS_CQ, {"X N0CALOK1DEF OK1DEF X"}, PS_CQ, ""},
    {"the call copied most often is the station's", PS_CQ, {"X N0CALE OK1DEF N0CALL X", "X N0CALL X"}, PS_REPORT, "N0CALL"},
    {"the copy is read without regard to case", PS_CQ, {"x n0call ok1def n0call x"}, PS_REPORT, "N0CALL"},
    {"own call alone: CQ again", PS_CQ, {"OK1DEF"}, PS_CQ, ""},
    {"a CQ without a whole call is not answered", PS_CQ, {"CQ N0C"}, PS_CQ, ""},
    {"a roger before its own report counts for nothing", PS_CALLS, {"RRRR 73"}, PS_CALLS, ""},
    {"RRRR on the report stage without the station's report", PS_REPORT, {"RRRR RRRR"}, PS_REPORT, ""},
    {"a report that is no meteor-scatter report", PS_REPORT, {"19 19 61"}, PS_REPORT, ""},
    {"the end stays the end", PS_END, {"CQ N0CALL CQ N0CALL CQ"}, PS_END, "N0CALL"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PartnerStep, testing::ValuesIn(STEPS),
                         [](const testing::TestParamInfo<step_case>& i) { return case_name(i.param.what); });

TEST(Partner, CallsCopiedInDifferentPeriodsAddUp) {
    partner_state s = partner_begin("OK1DEF", "26");
    s = partner_step(s, {"E OK1DEF N0CALL O"});
    EXPECT_EQ(s.stage, PS_CQ);
    s = partner_step(s, {"F N0CALL O"});
    EXPECT_EQ(s.stage, PS_REPORT);
    EXPECT_EQ(s.other, "N0CALL");
    // The station's call, once held, is not replaced by a later one.
    s = partner_step(s, {"X DL1ZZZ 27 X"});
    EXPECT_EQ(s.other, "N0CALL");
    EXPECT_EQ(s.other_report, "27");
    EXPECT_EQ(s.stage, PS_ROGER);
    // The report read most often in a period stands; a misread one loses.
    s = partner_step(s, {"R27 R26 R2", "7 R27 R27"});
    EXPECT_EQ(s.other_report, "27");
    EXPECT_EQ(s.stage, PS_END);
}

}  // namespace
