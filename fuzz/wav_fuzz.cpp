// The WAV loader on arbitrary file bytes. The first byte picks the card's rate, so that
// steps above, below and equal to 1 and odd ratios are all reached; the rest is the file,
// loaded into a short buffer of its own allocation, so that any write past it is caught.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/buffers.h"
#include "core/config.h"
#include "dialogs/wav.h"
#include "tests/headless_allegro.h"

namespace {

const int RATES[] = {4000, 8000, 11025, 22050, 44100};
const uint32_t LENGTH = 6 * 1024;  // samples; short buffers are whole kilobytes

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (start_headless_allegro(), true);
    (void)ready;
    if (size < 1) return 0;
    DSP_SPEED = RATES[data[0] % 5];
    std::vector<unsigned char> samples(LENGTH, 0x55);
    buf[0].handler = samples.data();
    buf[0].duzina = LENGTH;
    buf[0].zauzet = 0;
    std::vector<unsigned char> file(data + 1, data + size);
    file.reserve(1);  // a non-null block even for an empty file
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    if (!f) std::abort();
    const char* refused = wav_load(f, 0);
    std::fclose(f);
    // A refused file leaves the buffer alone; a loaded one is marked and holds silence past its end.
    if (refused && (buf[0].zauzet != 0 || samples[0] != 0x55)) std::abort();
    if (!refused && buf[0].zauzet != 1) std::abort();
    buf[0].handler = nullptr;
    return 0;
}
