// The card's input from a PCM WAV file (8 or 16 bit, mono or stereo) at its own rate,
// converted to the card's, looping at its end.
#include <sndfile.h>

#include "platform/capture_source.h"

namespace {

const sf_count_t FRAMES = 512;  // read at a time

struct wav_capture {
    SNDFILE* file;
    int channels;
    bool convert;  // the file's rate differs from the card's
    resampler conversion;
    std::vector<uint8_t> ready;  // samples at the card's rate not handed out yet
    size_t ready_at;
    short frames[FRAMES * 2];
};
wav_capture& wc = *new wav_capture();  // outlives exit: the capture thread may still read

// Mono unsigned 8-bit from 16-bit frames: channels averaged, the low byte dropped.
uint8_t to_sample(const short* frame, int channels) {
    int sum = 0;
    for (int c = 0; c < channels; c++) sum += frame[c];
    return (uint8_t)((sum / channels >> 8) + 128);
}

// libsndfile's reason as a clause: its "System error : " prefix and closing full stop
// dropped, so that the report reads as one sentence.
std::string reason(SNDFILE* file) {
    std::string text = sf_strerror(file);
    const std::string system = "System error : ";
    if (text.compare(0, system.size(), system) == 0) text.erase(0, system.size());
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

bool wav_capture_open(const std::string& path, unsigned rate, std::string& why) {
    SF_INFO info = {};
    wc.file = sf_open(path.c_str(), SFM_READ, &info);
    if (!wc.file) {
        why = "cannot open the file: " + reason(nullptr);
        return false;
    }
    int sub = info.format & SF_FORMAT_SUBMASK;
    const char* wrong = nullptr;
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV || (sub != SF_FORMAT_PCM_U8 && sub != SF_FORMAT_PCM_16))
        wrong = "not an 8- or 16-bit PCM WAV file";
    else if (info.channels < 1 || info.channels > 2)
        wrong = "neither mono nor stereo";
    else if (info.frames == 0)
        wrong = "holds no samples";
    if (wrong) {
        why = wrong;
        wav_capture_close();
        return false;
    }
    wc.channels = info.channels;
    wc.convert = (unsigned)info.samplerate != rate;
    resampler_init(wc.conversion, (uint32_t)info.samplerate, rate);
    wc.ready.clear();
    wc.ready_at = 0;
    return true;
}

long wav_capture_read(uint8_t* out, size_t count, std::string& why) {
    size_t done = 0;
    while (done < count) {
        if (wc.ready_at == wc.ready.size()) {
            wc.ready.clear();
            wc.ready_at = 0;
            sf_count_t n = sf_readf_short(wc.file, wc.frames, FRAMES);
            if (n == 0 && sf_seek(wc.file, 0, SEEK_SET) == 0) n = sf_readf_short(wc.file, wc.frames, FRAMES);
            if (n <= 0) {
                why = "reading failed: " + reason(wc.file);
                return -1;
            }
            for (sf_count_t i = 0; i < n; i++) {
                uint8_t s = to_sample(wc.frames + i * wc.channels, wc.channels);
                if (wc.convert)
                    resampler_push(wc.conversion, s, wc.ready);
                else
                    wc.ready.push_back(s);
            }
        }
        while (done < count && wc.ready_at < wc.ready.size()) out[done++] = wc.ready[wc.ready_at++];
    }
    return (long)count;
}

void wav_capture_close() {
    if (wc.file) sf_close(wc.file);
    wc.file = nullptr;
}
