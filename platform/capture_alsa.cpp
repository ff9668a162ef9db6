// The card's input from an ALSA capture device, as unsigned 8-bit mono at the card's rate
// (or the nearest the device offers, converted).
#include <alsa/asoundlib.h>

#include "platform/capture_source.h"

namespace {

const unsigned PERIOD_US = 10000;   // 10 ms per read
const unsigned BUFFER_US = 500000;  // room for the capture thread's hiccups

struct alsa_capture {
    snd_pcm_t* pcm;
    unsigned device_rate, card_rate;
    resampler conversion;
    std::vector<uint8_t> converted;  // samples at the card's rate not handed out yet
    uint8_t frames[4096];
};
alsa_capture& ac = *new alsa_capture();  // outlives exit: the capture thread may still read

bool fail(int err, const char* what, std::string& why) {
    why = std::string(what) + ": " + snd_strerror(err);
    alsa_capture_close();
    return false;
}

}  // namespace

bool alsa_capture_open(const std::string& device, unsigned rate, std::string& why) {
    int err = snd_pcm_open(&ac.pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, 0);
    if (err < 0) {
        ac.pcm = nullptr;
        return fail(err, "cannot open the capture device", why);
    }
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned r = rate, period = PERIOD_US, buffer = BUFFER_US;
    if ((err = snd_pcm_hw_params_any(ac.pcm, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(ac.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(ac.pcm, hw, SND_PCM_FORMAT_U8)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(ac.pcm, hw, 1)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(ac.pcm, hw, &r, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_time_near(ac.pcm, hw, &buffer, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_period_time_near(ac.pcm, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params(ac.pcm, hw)) < 0)
        return fail(err, "cannot capture unsigned 8-bit mono", why);
    if ((err = snd_pcm_start(ac.pcm)) < 0) return fail(err, "cannot start capturing", why);
    ac.device_rate = r;
    ac.card_rate = rate;
    resampler_init(ac.conversion, r, rate);
    ac.converted.clear();
    return true;
}

long alsa_capture_read(uint8_t* out, size_t count, std::string& why) {
    while (ac.converted.size() < count) {
        snd_pcm_sframes_t n = snd_pcm_readi(ac.pcm, ac.frames, sizeof ac.frames < count ? sizeof ac.frames : count);
        if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
            // An overrun loses input at the device, not between the card's blocks: go on.
            if (snd_pcm_recover(ac.pcm, (int)n, 1) < 0) return fail((int)n, "capture stopped", why), -1;
            continue;
        }
        if (n < 0) return fail((int)n, "capture stopped", why), -1;
        if (ac.device_rate == ac.card_rate) {
            ac.converted.insert(ac.converted.end(), ac.frames, ac.frames + n);
        } else {
            for (snd_pcm_sframes_t i = 0; i < n; i++) resampler_push(ac.conversion, ac.frames[i], ac.converted);
        }
    }
    std::copy(ac.converted.begin(), ac.converted.begin() + (long)count, out);
    ac.converted.erase(ac.converted.begin(), ac.converted.begin() + (long)count);
    return (long)count;
}

void alsa_capture_close() {
    if (ac.pcm) snd_pcm_close(ac.pcm);
    ac.pcm = nullptr;
}
