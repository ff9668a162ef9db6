// ALSA's error lines on a machine without the card asked for: none while devices are
// opened, then one line if the sound output found no device, or all of them with
// KESTRA_VERBOSE. Card 31 stands for a missing card on any machine.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/alsa_errors.h"
#include "tests/support.h"

namespace {

// Opens the default capture device and the default control, both on the missing card.
std::string open_missing_card_output() {
    testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    for (int i = 0; i < 2; i++)
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, 0) == 0) snd_pcm_close(pcm);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, "default", 0) == 0) snd_ctl_close(ctl);
    return testing::internal::GetCapturedStderr();
}

long lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

TEST(AlsaErrors, AMissingCardIsOneLineUnlessVerbose) {
    enter_fresh_dir("");
    char cwd[512];
    std::string dir = getcwd(cwd, sizeof cwd);
    std::ofstream(dir + "/card31.conf") << "defaults.pcm.card 31\ndefaults.ctl.card 31\n";
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + dir + "/card31.conf").c_str(), 1);

    unsetenv("KESTRA_VERBOSE");
    alsa_errors_install();
    EXPECT_EQ(open_missing_card_output(), "");
    // An output that opened (a sound server, say) is no reason for the line.
    testing::internal::CaptureStderr();
    alsa_output_checked(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    alsa_output_checked(false);
    alsa_output_checked(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ALSA finds no sound card (cannot find card '31'): nothing is played or recorded through it; "
              "KESTRA_VERBOSE=1 shows ALSA's own messages.\n");

    setenv("KESTRA_VERBOSE", "1", 1);
    alsa_errors_install();  // ALSA's own handler again, for the tests after this one too
    std::string verbose = open_missing_card_output();
    // Each open repeats ALSA's whole cascade, every line in ALSA's own form.
    EXPECT_GE(lines(verbose), 16) << verbose;
    for (size_t at = 0; at < verbose.size(); at = verbose.find('\n', at) + 1)
        EXPECT_EQ(verbose.compare(at, 9, "ALSA lib "), 0) << verbose.substr(at, verbose.find('\n', at) - at);
    EXPECT_NE(verbose.find("cannot find card '31'"), std::string::npos) << verbose;
    unsetenv("KESTRA_VERBOSE");
    unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
