/*
 * Tests the sources that feed the card's recording input: WAV files, an ALSA device and the
 * resampler between differing rates. Small files with known samples are written into a fresh
 * directory, read back through a source, and compared value by value. Sources that cannot be
 * opened must give their reason, and capture_probe must report it on stderr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/capture_source.h"
#include "tests/fixtures/machine.h"
#include "tests/support.h"

namespace {

// Asks for all count samples in one read, which must be filled even when the file is shorter.
// Closing lets the next call start at the beginning of its file.
std::vector<uint8_t> read_wav(const std::string& path, unsigned rate, size_t count) {
    std::string why;
    EXPECT_TRUE(wav_capture_open(path, rate, why)) << why;
    std::vector<uint8_t> out(count);
    EXPECT_EQ(wav_capture_read(out.data(), count, why), (long)count) << why;
    wav_capture_close();
    return out;
}

TEST(CaptureWav, EightBitMonoAtTheCardsRateComesThroughUnchangedAndLoops) {
    enter_fresh_dir("");
    std::vector<uint8_t> s = {0, 1, 127, 128, 129, 200, 255};
    write_wav("a.wav", 8000, 1, 8, s);
    // 17 samples from a file of 7: two full passes and the start of a third.
    std::vector<uint8_t> got = read_wav("a.wav", 8000, 2 * s.size() + 3);
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], s[i % s.size()]) << i;
}

TEST(CaptureWav, SixteenBitStereoIsMixedToMonoAndOtherRatesAreInterpolated) {
    enter_fresh_dir("");
    // Left 100 and right 200 on every frame: mono 150.
    write_wav("st.wav", 8000, 2, 16, std::vector<uint8_t>(64, 0));
    std::vector<uint8_t> frames;
    // Samples are interleaved left, right. The 32 frames are fewer than the 40 samples read, so
    // the mix is checked across the loop as well.
    for (int i = 0; i < 32; i++) frames.insert(frames.end(), {100, 200});
    write_wav("st.wav", 8000, 2, 16, frames);
    for (uint8_t v : read_wav("st.wav", 8000, 40)) EXPECT_EQ(v, 150);
    // 0, 100, 200 at 8000 Hz read at 16000 Hz: halfway values between the samples.
    write_wav("up.wav", 8000, 1, 8, {0, 100, 200});
    std::vector<uint8_t> up = read_wav("up.wav", 16000, 6);
    // The last 100 lies halfway between the final 200 and the 0 that the loop returns to.
    EXPECT_EQ(up, (std::vector<uint8_t>{0, 50, 100, 150, 200, 100}));
    // Twice the card's rate: every other sample.
    write_wav("down.wav", 16000, 1, 8, {10, 20, 30, 40, 50, 60});
    EXPECT_EQ(read_wav("down.wav", 8000, 3), (std::vector<uint8_t>{10, 30, 50}));
}

TEST(CaptureWav, FilesThatAreNoSourceSayWhy) {
    enter_fresh_dir("");
    std::string why;
    EXPECT_FALSE(wav_capture_open("missing.wav", 8000, why));
    EXPECT_FALSE(why.empty());
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Opening for writing and closing at once leaves a valid WAV file without samples, so only its
    // format can be the reason for refusal.
    sf_close(sf_open("float.wav", SFM_WRITE, &info));
    EXPECT_FALSE(wav_capture_open("float.wav", 8000, why));
    EXPECT_EQ(why, "not an 8- or 16-bit PCM WAV file");
}

TEST(CaptureSource, AFailingSourceIsNamedOnceAndTheCardHearsSilence) {
    machine_fresh(nullptr, "A220 I7 D1 T4", false);
    setenv("KESTRA_CAPTURE", "wav:/nonexistent/band.wav", 1);
    testing::internal::CaptureStderr();
    capture_probe(8000);
    // The second probe of the same failing source must add no line.
    capture_probe(8000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err, "KESTRA_CAPTURE=wav:/nonexistent/band.wav: cannot open the file: No such file or directory; "
                   "the card records silence.\n");
    setenv("KESTRA_CAPTURE", "tape", 1);
    testing::internal::CaptureStderr();
    capture_probe(8000);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KESTRA_CAPTURE=tape: not a source"), std::string::npos) << err;
    unsetenv("KESTRA_CAPTURE");
}

TEST(CaptureAlsa, ReadsUnsignedEightBitMonoFromTheDevice) {
    enter_fresh_dir("");
    char cwd[512];
    std::string dir = getcwd(cwd, sizeof cwd);
    std::vector<uint8_t> ramp;
    // A period of 251 shares no factor with power-of-two block sizes, so a lost or repeated block
    // would shift the ramp visibly.
    for (int i = 0; i < 4000; i++) ramp.push_back((uint8_t)(i % 251));
    FILE* raw = std::fopen("in.raw", "wb");
    std::fwrite(ramp.data(), 1, ramp.size(), raw);
    std::fclose(raw);
    // A capture device that plays a raw file, through ALSA's file plugin.
    FILE* conf = std::fopen("asound.conf", "w");
    // The null slave supplies no sound of its own; the samples come from infile, named by its full
    // path.
    std::fprintf(conf, "pcm.kestra_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"%s/in.raw\" format \"raw\" }\n",
                 dir.c_str());
    std::fclose(conf);
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + dir + "/asound.conf").c_str(), 1);
    std::string why;
    ASSERT_TRUE(alsa_capture_open("kestra_in", 8000, why)) << why;
    // Fewer than the 4000 bytes in the file, so its end is not reached.
    std::vector<uint8_t> got(3000);
    EXPECT_EQ(alsa_capture_read(got.data(), got.size(), why), 3000) << why;
    alsa_capture_close();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ramp.begin()));
    EXPECT_FALSE(alsa_capture_open("kestra_no_such_device", 8000, why));
    EXPECT_EQ(why.rfind("cannot open the capture device: ", 0), 0u) << why;
    unsetenv("ALSA_CONFIG_PATH");
}

TEST(Resampler, SameRateIsIdentityAfterTheFirstSample) {
    resampler r;
    resampler_init(r, 8000, 8000);
    std::vector<uint8_t> out;
    for (int i = 0; i < 5; i++) resampler_push(r, (uint8_t)(i * 10), out);
    // Five samples in, four out: a value is given out only once the sample after it has arrived,
    // since interpolation needs both neighbours.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 10, 20, 30}));
}

}  // namespace
