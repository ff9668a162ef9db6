// The WAV parser on arbitrary file bytes. The first byte picks the card's rate, so that
// steps above, below and equal to 1 and odd ratios are all reached; the rest is the file,
// converted into a buffer of its own allocation, so that any write past it is caught.
// Sample-and-hold only ever stores bytes of the file, or silence.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/buffers.h"
#include "dialogs/wavfile.h"

namespace {

const long RATES[] = {4000, 8000, 11025, 22050, 44100};
const uint32_t LENGTH = 6 * 1024;  // samples; short buffers are whole kilobytes

void no_progress(uint32_t, uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    long rate = RATES[data[0] % 5];
    std::vector<unsigned char> file(data + 1, data + size);
    file.reserve(1);  // a non-null block even for an empty file
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    if (!f) std::abort();
    wav_format w;
    if (!wav_read_header(f, &w, nullptr)) {
        std::vector<unsigned char> samples(LENGTH);
        if (wav_read_samples(f, w, rate, samples.data(), LENGTH, no_progress)) std::abort();  // memory never fails a read
        bool in_file[256] = {};
        for (unsigned char b : file) in_file[b] = true;
        for (unsigned char s : samples)
            if (s != SILENCE && !in_file[s]) std::abort();
    }
    std::fclose(f);
    return 0;
}
