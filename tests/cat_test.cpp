// PTT through Hamlib: the two CAT forms of a port variable, read and refused in words, and
// the direct form keying Hamlib's dummy rig (model 1), read back through Hamlib itself.
#include <hamlib/rig.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/cat.h"
#include "tests/support.h"

namespace {

struct form_case {
    const char* what;
    const char* value;
    const char* words;  // in the failure
};

class CatForms : public testing::TestWithParam<form_case> {};

TEST_P(CatForms, AWrongFormIsNamedAndNothingOpens) {
    const form_case& c = GetParam();
    ASSERT_TRUE(cat_named(c.value));
    cat_link link;
    const char* failure = cat_open(c.value, &link);
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(std::string(failure).find(c.words), std::string::npos) << failure;
    EXPECT_EQ(link.rig, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cat, CatForms,
    testing::Values(form_case{"no model", "hamlib:", "hamlib:MODEL:DEVICE"},
                    form_case{"no device", "hamlib:1:", "hamlib:MODEL:DEVICE"},
                    form_case{"a model that is not a number", "hamlib:ic7300:/dev/ttyUSB0", "is a number"},
                    form_case{"a model Hamlib does not have", "hamlib:999999:/dev/ttyUSB0", "no such rig model"},
                    form_case{"a device that is not there", "hamlib:1035:/nonexistent/ttyUSB9:19200", "cannot open the radio"},
                    form_case{"no port", "rigctld:", "TCP port number"},
                    form_case{"a port out of range", "rigctld:localhost:65536", "TCP port number"},
                    form_case{"a port that is a name", "rigctld:localhost:rig", "TCP port number"}),
    [](const auto& i) { return case_name(i.param.what); });

TEST(Cat, OnlyTheTwoPrefixesAreCat) {
    EXPECT_TRUE(cat_named("hamlib:1:/dev/null"));
    EXPECT_TRUE(cat_named("rigctld:4532"));
    EXPECT_FALSE(cat_named("/dev/ttyUSB0"));
    EXPECT_FALSE(cat_named("log:/tmp/hamlib:1"));
}

ptt_t rig_ptt(const cat_link& link) {
    ptt_t ptt = RIG_PTT_ON_DATA;
    EXPECT_EQ(rig_get_ptt(link.rig, RIG_VFO_CURR, &ptt), RIG_OK);
    return ptt;
}

// The dummy rig opens with PTT off, is keyed and released by CAT; a device path with
// colons keeps them, and only a last part of digits is the speed.
TEST(Cat, TheDummyRigIsKeyedAndReleased) {
    cat_link link;
    ASSERT_EQ(cat_open("hamlib:1:/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0:9600", &link), nullptr);
    ASSERT_NE(link.rig, nullptr);
    EXPECT_EQ(link.socket, -1) << "a direct port has no rigctld connection";
    char device[200] = "";
    ASSERT_EQ(rig_get_conf(link.rig, rig_token_lookup(link.rig, "rig_pathname"), device), RIG_OK);
    EXPECT_STREQ(device, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0");
    EXPECT_EQ(rig_ptt(link), RIG_PTT_OFF);
    EXPECT_EQ(cat_ptt(&link, true), nullptr);
    EXPECT_EQ(rig_ptt(link), RIG_PTT_ON);
    EXPECT_EQ(cat_ptt(&link, false), nullptr);
    EXPECT_EQ(rig_ptt(link), RIG_PTT_OFF);
    cat_close(&link);
    EXPECT_EQ(link.rig, nullptr);
}

}  // namespace
