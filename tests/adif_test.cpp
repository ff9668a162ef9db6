#include "platform/adif.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/adif_reader.h"
#include "tests/support.h"

namespace {

std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// 2026-12-25 23:58:30 UTC to 2026-12-26 00:03:00: a contact across midnight.
adif_contact contact(const std::string& call) {
    return {call, 1798243110, 1798243380, "27", "26", "Practice contact with the simulated partner " + call};
}

class Adif : public testing::Test {
  protected:
    void SetUp() override {
        enter_fresh_dir("");
        // A zone far from UTC: the log's times must not be local ones.
        setenv("TZ", "Asia/Kathmandu", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

TEST(AdifReader, ReadsTheFieldSyntaxAsTheFormatDefinesIt) {
    // Lower-case names, a type indicator, a value holding "<" and ">", no header.
    adif_log a = adif_read("<call:5>DL1AB<qso_date:8:d>20260101 junk <COMMENT:9>a <EOR> b<eor>\n<CALL:3>K1A<EOR>");
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(a.records[0].at("CALL"), "DL1AB");
    EXPECT_EQ(a.records[0].at("QSO_DATE"), "20260101");
    EXPECT_EQ(a.records[0].at("COMMENT"), "a <EOR> b");
    EXPECT_EQ(a.records[1].at("CALL"), "K1A");
    // A header is what stands before <EOH> when the text does not begin with "<".
    adif_log h = adif_read("made by hand <ADIF_VER:5>3.1.4 <EOH> <CALL:3>K1A <EOR> <CALL:2>K2");
    EXPECT_EQ(h.header.at("ADIF_VER"), "3.1.4");
    EXPECT_EQ(h.records.size(), 1u);
    EXPECT_TRUE(h.unfinished);
    EXPECT_NE(adif_read("<CALL:9>K1A<EOR>").error, "");
    EXPECT_NE(adif_read("header <CALL:3>K1A <EOR>").error, "");
}

TEST_F(Adif, ANewLogGetsItsHeaderAndTheContactInUtc) {
    std::string why;
    ASSERT_TRUE(adif_append("kestra.adi", contact("OK1DEF"), why)) << why;
    std::string text = slurp("kestra.adi");
    adif_log log = adif_read(text);
    ASSERT_EQ(log.error, "") << text;
    EXPECT_FALSE(log.unfinished);
    EXPECT_EQ(log.header.at("ADIF_VER").substr(0, 2), "3.");
    EXPECT_EQ(log.header.at("PROGRAMID"), "KESTRA");
    ASSERT_EQ(log.records.size(), 1u);
    std::map<std::string, std::string> want = {
        {"CALL", "OK1DEF"},     {"QSO_DATE", "20261225"}, {"TIME_ON", "235830"},
        {"QSO_DATE_OFF", "20261226"}, {"TIME_OFF", "000300"}, {"MODE", "CW"},
        {"RST_SENT", "27"},     {"RST_RCVD", "26"},       {"PROP_MODE", "MS"},
        {"COMMENT", "Practice contact with the simulated partner OK1DEF"},
    };
    EXPECT_EQ(log.records[0], want);
}

TEST_F(Adif, ContactsAreAddedBehindWhatTheLogHolds) {
    // A log another program began: no newline at its end, lower case, a type indicator.
    spill("kestra.adi", "by hand\n<adif_ver:5>3.1.4<eoh>\n<call:4:s>G4XY<mode:2>CW<eor>");
    std::string why;
    ASSERT_TRUE(adif_append("kestra.adi", contact("OK1DEF"), why)) << why;
    ASSERT_TRUE(adif_append("kestra.adi", contact("SP9ZZ"), why)) << why;
    adif_log log = adif_read(slurp("kestra.adi"));
    ASSERT_EQ(log.error, "");
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].at("CALL"), "G4XY");
    EXPECT_EQ(log.records[1].at("CALL"), "OK1DEF");
    EXPECT_EQ(log.records[2].at("CALL"), "SP9ZZ");
    EXPECT_EQ(slurp("kestra.adi").rfind("by hand\n", 0), 0u);
}

TEST_F(Adif, ALogThatCannotBeWrittenStaysAsItWas) {
    adif_contact c = contact("OK1DEF");
    std::string why;
    ASSERT_TRUE(adif_append("kestra.adi", c, why));
    std::string before = slurp("kestra.adi");
    // A full disk: the new log cannot be written whole.
    with_file_size_limit(before.size() + 10, [&] { EXPECT_FALSE(adif_append("kestra.adi", c, why)); });
    EXPECT_NE(why, "");
    EXPECT_EQ(slurp("kestra.adi"), before);
    // A log that is there but cannot be read is not replaced by a shorter one.
    chmod("kestra.adi", 0200);
    why.clear();
    if (geteuid() != 0) {
        EXPECT_FALSE(adif_append("kestra.adi", c, why));
        EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
    }
    chmod("kestra.adi", 0644);
    EXPECT_EQ(slurp("kestra.adi"), before);
    // A pipe in its place is refused at once rather than waited on.
    unlink("kestra.adi");
    mkfifo("kestra.adi", 0644);
    EXPECT_FALSE(adif_append("kestra.adi", c, why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

}  // namespace
