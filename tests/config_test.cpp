#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/config.h"
#include "screen/grafika.h"
#include "tests/support.h"
#include "transmit/messages.h"

namespace {

// Runs the reading of all keys with standard output joined to standard error, so that
// a death test can match what the program printed.
void read_all() {
    dup2(2, 1);
    ucitaj_ini();
    std::exit(0);
}

struct rejected_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;
};

void PrintTo(const rejected_case& c, std::ostream* os) { *os << c.what; }

class ConfigRejects : public testing::TestWithParam<rejected_case> {};

TEST_P(ConfigRejects, StopsWithTheFirstFailingKeysMessage) {
    const rejected_case& c = GetParam();
    enter_fresh_dir(ini_with(c.changes));
    EXPECT_EXIT(read_all(), testing::ExitedWithCode(1), testing::HasSubstr(c.message)) << c.what;
}

const rejected_case REJECTED[] = {
    {"blank before the key", {{"SampleRate=", " SampleRate=22050"}}, "\n\n\nCannot find parameter in KESTRA.INI : SampleRate\n"},
    {"blank before the equals sign", {{"SampleRate=", "SampleRate = 22050"}}, "Cannot find parameter in KESTRA.INI : SampleRate\n"},
    {"only ten characters are looked at", {{"SampleRate=", "SampleRate=      22050"}}, "Wrong SampleRate parameter in KESTRA.INI !"},
    {"period above range", {{"Period=", "Period=3"}}, "Wrong Period parameter in KESTRA.INI !"},
    {"period negative", {{"Period=", "Period=-1"}}, "Wrong Period parameter in KESTRA.INI !"},
    {"period not a number", {{"Period=", "Period=x"}}, "Wrong Period parameter in KESTRA.INI !"},
    {"space delay lower bound", {{"SpaceDelay=", "SpaceDelay=0"}}, "Wrong SpaceDelay parameter in KESTRA.INI !"},
    {"density message", {{"PixelDensity=", "PixelDensity=999"}}, "Wrong Density parameter in KESTRA.INI !"},
    {"colour above 63", {{"WaveColorBlue=", "WaveColorBlue=64"}}, "Wrong WaveColorBlue parameter in KESTRA.INI !"},
    {"missing text key", {{"MyCall=", ""}}, "Wrong MyCall parameter in KESTRA.INI !"},
    {"missing template", {{"TX4=", ""}}, "Wrong TX4 parameter in KESTRA.INI !"},
    {"missing numeric key names it", {{"PlayBuffer=", ""}}, "Cannot find parameter in KESTRA.INI : PlayBuffer\n"},
    {"tx period above range", {{"Period=", "Period=1\nTxPeriod=3"}}, "Wrong TxPeriod parameter in KESTRA.INI !"},
    {"tx period without a number", {{"Period=", "Period=1\nTxPeriod="}}, "Wrong TxPeriod parameter in KESTRA.INI !"},
    // A long line is read in pieces of 79 characters; its second piece counts as a line.
    {"piece of a long line", {{"; Periods:", ";" + std::string(78, 'x') + "Period=9"}}, "Wrong Period parameter"},
    {"decoder above range", {{"TX6=", "TX6=x<\nDecoder=2"}}, "Wrong Decoder parameter in KESTRA.INI !"},
    {"decoder not a number", {{"TX6=", "TX6=x<\nDecoder=on"}}, "Wrong Decoder parameter in KESTRA.INI !"},
    {"decoder after the keys it follows", {{"TX6=", "TX6=x<\nDecoder=-1"}, {"Period=", "Period=5"}}, "Wrong Period parameter"},
    {"ping finder above range", {{"TX6=", "TX6=x<\nPingFinder=2"}}, "Wrong PingFinder parameter in KESTRA.INI !"},
};
INSTANTIATE_TEST_SUITE_P(Keys, ConfigRejects, testing::ValuesIn(REJECTED),
                         [](const auto& info) { return case_name(info.param.what); });

TEST(Config, OnlyTheFirstFailingKeyIsReported) {
    enter_fresh_dir(ini_with({{"TxTone=", "TxTone=1"}, {"Period=", "Period=7"}}));
    EXPECT_EXIT(read_all(), testing::ExitedWithCode(1),
                testing::AllOf(testing::HasSubstr("Wrong TxTone"), testing::Not(testing::HasSubstr("Period"))));
}

TEST(Config, MissingFilePrintsTheFourLines) {
    enter_fresh_dir("");
    unlink("kestra.ini");
    EXPECT_EXIT(read_all(), testing::ExitedWithCode(1),
                testing::HasSubstr("\nThere is not KESTRA.INI file.\n"
                                   "If you are from Europe copy KESTRA.INE to KESTRA.INI.\n"
                                   "If you are from America copy KESTRA.INA to KESTRA.INI.\n"
                                   "Then edit KESTRA.INI and set parameters to be best for you.\n"));
}

TEST(Config, ReadsValuesAsTheFileGivesThem) {
    enter_fresh_dir(ini_with({
        {"SampleRate=", "samplerate=22050   ; rate"},
        {"TXDelay=", "TXDelay=0"},
        {"TxTone=", "TxTone=700\r\nTxTone=900"},
        {"MyCall=", "MyCall=AB1C\r"},
        {"TX1=", "TX1=cq de %m<junk"},
        {"TX2=", "TX2=" + std::string(50, 'a')},
        {"TX3=", "TX3=ends in blanks  <"},
        {"WaveColorRed=", "WaveColorRed=+7"},
    }));
    ucitaj_ini();
    EXPECT_EQ(DSP_SPEED, 22050);
    EXPECT_EQ(TXDelay, 0);
    EXPECT_EQ(TXTONE, 700);
    EXPECT_STREQ(MYCALL, "AB1C    ");
    EXPECT_STREQ(TX1, "CQ DE %M");
    EXPECT_EQ(std::string(TX2), std::string(35, 'A'));
    EXPECT_STREQ(TX3, "ENDS IN BLANKS  ");
    EXPECT_EQ(paleta[COL_WAVE].r, 7);
}

// Decoder= is optional: a file without it, or with it as a comment, reads as 0.
TEST(Config, DecoderIsOptional) {
    const std::pair<std::string, long> cases[] = {{"", 0}, {"Decoder=0", 0}, {"Decoder=1", 1}, {";Decoder=1", 0}, {"decoder= 1", 1}};
    for (const auto& [line, want] : cases) {
        enter_fresh_dir(ini_with({{"TX6=", "TX6=x<\n" + line}}));
        DECODER = 7;
        ucitaj_ini();
        EXPECT_EQ(DECODER, want) << "'" << line << "'";
    }
    DECODER = 0;
}

// PingFinder= is optional too: a file without it reads as 0, whatever an earlier read gave.
TEST(Config, PingFinderIsOptional) {
    const std::pair<std::string, long> cases[] = {{"", 0}, {"PingFinder=1", 1}, {";PingFinder=1", 0}, {"pingfinder=1", 1}};
    for (const auto& [line, want] : cases) {
        enter_fresh_dir(ini_with({{"TX6=", "TX6=x<\n" + line}}));
        PINGFINDER = 7;
        ucitaj_ini();
        EXPECT_EQ(PINGFINDER, want) << "'" << line << "'";
    }
    PINGFINDER = 0;
}

// The optional key: a file without it reads as 0, whatever an earlier read gave.
TEST(Config, TxPeriodIsOptional) {
    enter_fresh_dir(ini_with({{"Period=", "Period=2\ntxperiod=2 ; the second"}}));
    ucitaj_ini();
    EXPECT_EQ(TxPeriod, 2);
    enter_fresh_dir(ini_with({}));
    ucitaj_ini();
    EXPECT_EQ(TxPeriod, 0);
}

TEST(Config, KeyOrderAndCommentsDoNotMatter) {
    enter_fresh_dir(ini_with({}));
    ucitaj_ini();
    long rate = DSP_SPEED, buffer = PLAYBUF;
    std::string call = MYCALL, tx6 = TX6;
    // The same keys in reverse order with comments between them.
    std::string text = ini_with({}), reversed;
    size_t end = text.size();
    while (end > 0) {
        size_t start = text.rfind('\n', end - 2);
        start = start == std::string::npos ? 0 : start + 1;
        reversed += "; comment\n" + text.substr(start, end - start);
        end = start;
    }
    enter_fresh_dir(reversed);
    ucitaj_ini();
    EXPECT_EQ(DSP_SPEED, rate);
    EXPECT_EQ(PLAYBUF, buffer);
    EXPECT_EQ(MYCALL, call);
    EXPECT_EQ(TX6, tx6);
}

TEST(Config, EmptyTextValues) {
    enter_fresh_dir(ini_with({{"MyCall=", "MyCall="}, {"TX5=", "TX5="}}));
    ucitaj_ini();
    EXPECT_STREQ(MYCALL, "        ");
    EXPECT_STREQ(TX5, "");
}

TEST(Config, ForceVesaIsAnnounced) {
    enter_fresh_dir(ini_with({{"ForceVESA=", "ForceVESA=1"}}));
    EXPECT_EXIT(read_all(), testing::ExitedWithCode(0), testing::HasSubstr("Using VESA graphic mode\n"));
}

TEST(Config, NumberReaderGivesMinusOneForNoNumber) {
    enter_fresh_dir("A=   \nB=- 5\nC=+12x\nD=1234567890\n");
    EXPECT_EQ(parametar("A="), -1);
    EXPECT_EQ(parametar("B="), -1);
    EXPECT_EQ(parametar("C="), 12);
    EXPECT_EQ(parametar("D="), 123456789);  // nine characters at most
}

// A kestra.ini that is there but cannot be read is named with the reason, in one line of
// its own; only a missing one gets the lines about the templates. A device or a pipe is
// refused rather than read for ever.
TEST(Config, AFileThatCannotBeReadIsNamedWithTheReason) {
    struct unreadable_case {
        const char* what;
        std::function<int()> arrange;  // 0 when done
        const char* message;
    };
    const unreadable_case CASES[] = {
        {"a link to a device", [] { return symlink("/dev/zero", "kestra.ini"); },
         "\n\n\nCannot read KESTRA.INI: kestra.ini is a character device, not a regular file.\n"},
        {"a pipe", [] { return mkfifo("kestra.ini", 0666); }, "Cannot read KESTRA.INI: kestra.ini is a pipe, not a regular file.\n"},
        {"a folder", [] { return mkdir("kestra.ini", 0777); }, "Cannot read KESTRA.INI: kestra.ini is a directory, not a regular file.\n"},
        {"a link to itself", [] { return symlink("kestra.ini", "kestra.ini"); },
         "Cannot read KESTRA.INI: kestra.ini: Too many levels of symbolic links\n"},
    };
    for (const unreadable_case& c : CASES) {
        enter_fresh_dir("");
        unlink("kestra.ini");
        ASSERT_EQ(c.arrange(), 0) << c.what;
        EXPECT_EXIT(read_all(), testing::ExitedWithCode(1),
                    testing::AllOf(testing::HasSubstr(c.message), testing::Not(testing::HasSubstr("There is not"))))
            << c.what;
    }
}

// The writer ends a short value's line only at a line break the reader knows ("\n" or
// "\r\n"): ended at a lone "\r", this line would grow and the 79-character piece that
// begins with MasterVolume= would begin elsewhere.
TEST(Config, WriterKeepsTheReadersPiecesWhereTheyWere) {
    std::string text = "LineInVolume=\r" + std::string(65, '0') + "MasterVolume=4\n";
    ASSERT_TRUE(change("LineInVolume=", 3, text));
    EXPECT_EQ(text, "LineInVolume=3     " + std::string(60, '0') + "MasterVolume=4\n");
    std::string crlf = "WaveVolume=5\r\nNext=1\n";
    ASSERT_TRUE(change("WaveVolume=", 12, crlf));
    EXPECT_EQ(crlf, "WaveVolume=12     \r\nNext=1\n");
}

}  // namespace
