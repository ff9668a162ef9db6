/*
 * Checks loading and saving of 8-bit mono WAV files and the change of a buffer's volume, partly by
 * calling wav_load on a stream and partly by running load_save with its keys queued beforehand.
 * Input files are assembled byte by byte from the put helpers and wav_file. Expected buffers come
 * from a separate reference: held where the step between the two rates is exact, first_off_hold
 * where drift is allowed. The fixture adds a WAV folder and a striped screen, and screen_during
 * photographs the screen from a second thread while the dialog blocks the first. Buffers,
 * DSP_SPEED and the key queue are globals, so a test sets what it relies on before it calls.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "dialogs/menu.h"
#include "dialogs/wav.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "tests/screen_support.h"

namespace {

using bytes = std::vector<unsigned char>;


// A PC code for a typed character (the scan code does not matter to the entry).
int typed(char c) { return 0x1000 | (unsigned char)c; }

// Low byte first, as RIFF requires, and independent of the host's byte order. The casts drop the
// higher bits: 11025 (0x2B11) gives 0x11, 0x2B.
void put16(bytes& b, uint32_t v) {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}
// The low half goes first, so the four bytes come out in little-endian order: 22050 (0x5622) gives
// 0x22, 0x56, 0, 0.
void put32(bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters, so a shorter tag needs its padding blank, as in "fmt ".
void put_tag(bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
// The size field counts the body alone, not the eight bytes of tag and size. No pad byte follows
// an odd body, so a chunk placed after one would start at an odd offset.
void put_chunk(bytes& b, const char* tag, const bytes& body) {
    put_tag(b, tag);
    put32(b, (uint32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
}

// The defaults describe a file the loader accepts. The fields are independent of each other, so a
// test can build contradictory headers, such as 16 bits with a block of one byte.
struct wav_layout {
    uint32_t rate = 11025;
    int channels = 1, block_align = 1, bits = 8;
    int fmt_size = 16;
    bytes before_data, after_data;  // whole chunks
};

// With a 16-byte fmt chunk and no extra chunks the samples start at byte 44: 12 for the RIFF
// header, 24 for fmt, 8 for the data tag and size. Tests that slice or truncate files count on
// these offsets.
bytes wav_file(const wav_layout& s, const bytes& data) {
    bytes fmt;
    put16(fmt, 1);
    put16(fmt, s.channels);
    put32(fmt, s.rate);
    put32(fmt, s.rate * s.block_align);
    put16(fmt, s.block_align);
    put16(fmt, s.bits);
    // The fields above fill 16 bytes; a larger fmt_size adds zeros. At 18 the two extra bytes read
    // as an extension length of zero.
    fmt.resize(s.fmt_size, 0);
    bytes b;
    put_tag(b, "RIFF");
    put32(b, 0);
    put_tag(b, "WAVE");
    put_chunk(b, "fmt ", fmt);
    b.insert(b.end(), s.before_data.begin(), s.before_data.end());
    put_chunk(b, "data", data);
    b.insert(b.end(), s.after_data.begin(), s.after_data.end());
    // The RIFF size is known only once everything is appended, so zero was written first and bytes
    // 4 to 7 are patched here. It leaves out the tag and itself: 100 samples make a file of 144
    // bytes and a size of 136.
    uint32_t riff = (uint32_t)b.size() - 8;
    for (int i = 0; i < 4; i++) b[4 + i] = (unsigned char)(riff >> 8 * i);
    return b;
}

// With an odd mul the values go through all 256 bytes before they repeat, so neighbours differ and
// a skipped or doubled byte shows. The default starts 1, 8, 15.
bytes ramp(size_t n, int mul = 7) {
    bytes d(n);
    for (size_t i = 0; i < n; i++) d[i] = (unsigned char)(i * mul + 1);
    return d;
}

// A LIST chunk as audio tools write it, holding one ISFT entry. It takes 28 bytes: 8 of header, 4
// for INFO, 8 for the inner header and 8 of text. The lengths are even, so no padding is needed.
bytes list_chunk() {
    bytes info;
    put_tag(info, "INFO");
    put_chunk(info, "ISFT", bytes{'L', 'a', 'v', 'f', '5', '9', 0, 0});
    bytes c;
    put_chunk(c, "LIST", info);
    return c;
}

// Sample-and-hold in exact arithmetic: index t holds file byte (t + 1) * r / f - 1
// (silence before the first); at another rate than the card's the index at which the
// data runs out holds the last byte once more; everything after is silence.
bytes held(const bytes& data, uint32_t r, uint32_t f, uint32_t n) {
    bytes b(n, SILENCE);
    for (uint32_t t = 0; t < n; t++) {
        // The product needs 64 bits: at 44100 it passes 32 bits from t + 1 = 97392 on. At step 2,
        // t = 0 gives 2, thus data[1]; at step 0.5, t = 0 gives 0, which is still silence, and t =
        // 1 and 2 both give data[0].
        uint64_t idx = (uint64_t)(t + 1) * r / f;
        if (idx > data.size()) {
            // With 100 bytes at step 2, index 49 takes the last byte and index 50 would need byte
            // 102, so it repeats data[99]. At equal rates index 100 stays silent. Empty data has
            // no last byte to repeat.
            if (!data.empty() && r != f) b[t] = data.back();
            break;
        }
        if (idx > 0) b[t] = data[idx - 1];
    }
    return b;
}

// For steps that single precision cannot hold exactly, the accumulated position drifts:
// each index must hold a byte from within 1 + position / 1000 file bytes of the exact
// one, and nothing may be loaded past the data's end by more than that. Returns the
// first index that breaks this, or -1.
long first_off_hold(const unsigned char* got, uint32_t n, const bytes& data, uint32_t r, uint32_t f) {
    // idx counts file bytes from 1, with 0 standing for the silence before the first. From 8000 to
    // 11025, t = 999 gives 725 and a slack of 1, so bytes 724 to 726 are accepted; near position
    // 40000 the slack has grown to 41.
    for (uint32_t t = 0; t < n; t++) {
        uint64_t idx = (uint64_t)(t + 1) * r / f;
        long slack = 1 + (long)(idx / 1000);
        bool ok = false;
        for (long j = (long)idx - slack; j <= (long)idx + slack && !ok; j++) {
            if (j <= 0) ok = got[t] == SILENCE;
            else if (j > (long)data.size()) ok = got[t] == SILENCE || got[t] == data.back();
            else ok = got[t] == data[j - 1];
        }
        if (!ok) return (long)t;
    }
    return -1;
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk when
// the caller opens it.
void write_file(const std::string& path, const bytes& b) {
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

// A file that cannot be opened comes back as an empty vector, which a caller's size check then
// catches.
bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

// Collects standard output only, unless the command redirects its errors. The exit status is not
// looked at, so a failed command shows as missing or different text.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    pclose(p);
    return out;
}

class Wav : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mkdir("WAV", 0777);
        // Stripes in every third column give the dialog boxes a background that is not uniform, so
        // a box that was not put back exactly would show when snapshots are compared.
        for (int x = 150; x < 640; x += 3) vline(screen, x, 20, 90, COL_WAVE);
    }
    void TearDown() override {
        // Keys a test left unread would otherwise be taken as input by the next test's dialog.
        clear_keybuf();
        ScreenTest::TearDown();
    }
    static bytes samples(int k) { return bytes(buf[k].handler, buf[k].handler + buf[k].duzina); }
    static void fill(int k, const bytes& pattern) {
        // The pattern repeats to the buffer's full length and must not be empty, because its size
        // is the divisor.
        for (uint32_t i = 0; i < buf[k].duzina; i++) buf[k].handler[i] = pattern[i % pattern.size()];
    }
    // Types the entry and Enter, then runs the dialog.
    static void dialog(int k, int izbor, const std::string& entry) {
        // load_save runs on this thread until the dialog is over, so the whole entry has to be in
        // the queue before the call. Enter comes last and ends the entry.
        for (char c : entry) key_queue(typed(c));
        key_queue(KC_ENTER);
        load_save(k, izbor);
    }
    // The screen `ms` into the dialog (it waits or holds a message then).
    static std::string screen_during(int ms, const std::function<void()>& act) {
        // Written by the watching thread and read only after the join, so the two threads never
        // use it at once. The delay must fall inside a stretch in which the dialog stands still:
        // 150 ms for a bar held 300 ms, 1000 ms for a message held two seconds.
        std::string seen;
        std::thread watch([&seen, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            seen = snapshot();
        });
        act();
        watch.join();
        return seen;
    }
    static bool text_in(const std::string& shot, int x, int y, const std::string& text, int c) {
        // text_at looks at the live screen, so the shot is copied onto it row by row, 640 bytes
        // each, and the present picture is put back afterwards. Without that, later snapshot
        // comparisons would see the old shot.
        std::string now = snapshot();
        for (int j = 0; j < 480; j++) std::memcpy(screen->line[j], &shot[j * 640], 640);
        bool found = text_at(x, y, text, c);
        for (int j = 0; j < 480; j++) std::memcpy(screen->line[j], &now[j * 640], 640);
        return found;
    }
    // The cast keeps colours of 128 and above positive where char is signed.
    static int pixel_in(const std::string& shot, int x, int y) { return (unsigned char)shot[y * 640 + x]; }
};

// file is the complete stream given to the loader, while data is the payload of its data chunk
// alone, from which the reference is computed together with the two rates.
struct load_case {
    const char* what;
    bytes file;
    uint32_t dsp_speed;
    bytes expect;  // empty: held(data, rate, dsp_speed)
    bytes data;
    uint32_t rate;
};

std::vector<load_case> load_cases() {
    std::vector<load_case> c;
    // The file is built at once, so s can be changed for the next case without touching earlier
    // ones. A change does carry over to the following cases, which is why a field is reset after
    // its use.
    auto add = [&c](const char* what, const wav_layout& s, const bytes& data, uint32_t dsp) {
        c.push_back({what, wav_file(s, data), dsp, {}, data, s.rate});
    };
    wav_layout s;
    add("same rate: every byte and nothing more", s, ramp(3000), 11025);
    s.rate = 22050;
    add("step 2: bytes 1, 3, 5, ...", s, ramp(3000), 11025);
    s.rate = 11025;
    add("step 0.5: silence, then each byte twice", s, ramp(3000), 22050);
    s.rate = 44100;
    add("step 4", s, ramp(5000, 3), 11025);
    s.rate = 11025;
    s.fmt_size = 18;
    add("an 18-byte fmt chunk", s, ramp(2000), 11025);
    s.fmt_size = 16;
    s.after_data = list_chunk();
    add("a LIST chunk after the data is not sound", s, ramp(2000), 11025);
    s.after_data.clear();
    s.before_data = list_chunk();
    add("a LIST chunk before the data is skipped", s, ramp(2000), 11025);
    s.before_data.clear();
    // These bytes come right after a data chunk of size zero. They begin 1, 6, 11, so a loader
    // that read past the declared size would leave sound in the buffer.
    s.after_data = ramp(500, 5);
    add("an empty data chunk loads silence", s, {}, 11025);
    return c;
}

TEST_F(Wav, LoadsBySampleAndHold) {
    for (const load_case& c : load_cases()) {
        SCOPED_TRACE(c.what);
        DSP_SPEED = (int)c.dsp_speed;
        // Old contents and a cleared flag make the result visible: any index the loader left
        // unwritten would still hold 1, 2 or 3 where silence or a sample is expected.
        fill(1, {1, 2, 3});
        buf[1].zauzet = 0;
        // fmemopen takes a non-const pointer, but in mode "rb" the bytes are only read, so casting
        // away const changes nothing.
        FILE* f = fmemopen((void*)c.file.data(), c.file.size(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(wav_load(f, 1), nullptr);
        std::fclose(f);
        EXPECT_TRUE(samples(1) == held(c.data, c.rate, c.dsp_speed, buf[1].duzina));
        EXPECT_EQ(buf[1].zauzet, 1u);
    }
}

TEST_F(Wav, StepTwoAndStepHalfAsWritten) {
    bytes data = ramp(100);
    DSP_SPEED = 11025;
    wav_layout s;
    s.rate = 22050;
    bytes file = wav_file(s, data);
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    ASSERT_EQ(wav_load(f, 0), nullptr);
    std::fclose(f);
    // Literal indices here check the loader without going through held. Index 0 takes data[1] and
    // index 49 data[99]; index 50 holds that last byte once more before silence starts.
    for (int i = 0; i < 50; i++) ASSERT_EQ(buf[0].handler[i], data[2 * i + 1]) << i;
    EXPECT_EQ(buf[0].handler[50], data[99]);
    EXPECT_EQ(buf[0].handler[51], SILENCE);

    DSP_SPEED = 22050;
    s.rate = 11025;
    // The stream reads the vector's own storage, so it had to be closed before this assignment,
    // which may reallocate or overwrite that storage.
    file = wav_file(s, data);
    f = fmemopen(file.data(), file.size(), "rb");
    ASSERT_EQ(wav_load(f, 0), nullptr);
    std::fclose(f);
    EXPECT_EQ(buf[0].handler[0], SILENCE) << "the held byte starts as silence";
    // Byte 0 lands on indices 1 and 2, byte 99 on 199 and 200: the half step shifts everything one
    // place behind the opening silence.
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(buf[0].handler[2 * i + 1], data[i]) << i;
        ASSERT_EQ(buf[0].handler[2 * i + 2], data[i]) << i;
    }
}

// The loader accumulates an odd ratio's step in single precision: the position stays
// near the exact one.
TEST_F(Wav, AnOddRatioStaysNearTheExactPosition) {
    // File rate first, then the card's. Three of the steps, about 0.726, 5.5125 and 1.378, have no
    // exact binary form; 11025 to 44100 is 0.25, which is exact and should not drift.
    const uint32_t pairs[][2] = {{8000, 11025}, {44100, 8000}, {11025, 44100}, {22050, 16000}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + " -> " + std::to_string(p[1]));
        DSP_SPEED = (int)p[1];
        bytes data(40000);
        // Values repeat after 251 bytes. The widest window first_off_hold accepts within this data
        // is 83 bytes (41 on either side and the middle), so a larger error cannot hide behind a
        // repeated value.
        for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i % 251);
        wav_layout s;
        s.rate = p[0];
        bytes file = wav_file(s, data);
        FILE* f = fmemopen(file.data(), file.size(), "rb");
        ASSERT_EQ(wav_load(f, 2), nullptr);
        std::fclose(f);
        EXPECT_EQ(first_off_hold(buf[2].handler, buf[2].duzina, data, p[0], p[1]), -1);
    }
}

TEST_F(Wav, AFileLongerThanTheBufferFillsItAndStopsReading) {
    DSP_SPEED = 11025;
    // A short buffer against 20000 samples: the loader has to end because the buffer is full, long
    // before the data runs out.
    buf[3].duzina = 4096;
    bytes data = ramp(20000);
    bytes file = wav_file({}, data);
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    ASSERT_EQ(wav_load(f, 3), nullptr);
    // The limit is 4396 of the file's 20044 bytes: header, the samples that fit, and one
    // read-ahead of 256.
    EXPECT_LE(ftell(f), 44 + 4096 + 256) << "read no further than the byte reader's buffer";
    std::fclose(f);
    EXPECT_TRUE(samples(3) == bytes(data.begin(), data.begin() + 4096));
}

struct refused_case {
    const char* what;
    bytes file;
    const char* message;
};

TEST_F(Wav, RefusedFilesLeaveTheBufferAlone) {
    wav_layout mono16, stereo8, bits16, rate0;
    // This header says one channel and is still refused as "Not mono", so the block size decides,
    // and it is tested before the bits. Only a block of one byte gets as far as "Not 8bit", hence
    // bits16 below.
    mono16.block_align = 2, mono16.bits = 16;
    stereo8.block_align = 2, stereo8.channels = 2;
    bits16.bits = 16;
    rate0.rate = 0;
    // A valid file of 144 bytes to cut short. Its fmt chunk ends at byte 36, so 35 bytes lack the
    // end of the header, 38 stop inside the data tag, and 41 stop inside the data size.
    bytes good = wav_file({}, ramp(100));
    const refused_case cases[] = {
        {"16-bit mono is refused as not mono", wav_file(mono16, ramp(100)), "Not mono"},
        {"8-bit stereo", wav_file(stereo8, ramp(100)), "Not mono"},
        {"16 bits with a block of one byte", wav_file(bits16, ramp(100)), "Not 8bit"},
        {"sample rate 0", wav_file(rate0, ramp(100)), "Format"},
        {"too short for its header", bytes(good.begin(), good.begin() + 35), "Format"},
        {"no data chunk", bytes(good.begin(), good.begin() + 38), "Format"},
        {"no data size", bytes(good.begin(), good.begin() + 41), "Format"},
        {"empty file", {}, "Format"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(4, {9, 8, 7});
        buf[4].zauzet = 0;
        bytes before = samples(4);
        // fmemopen may refuse a size of zero, so /dev/null stands in as the empty file.
        FILE* f = c.file.empty() ? std::fopen("/dev/null", "rb") : fmemopen((void*)c.file.data(), c.file.size(), "rb");
        ASSERT_NE(f, nullptr);
        const char* got = wav_load(f, 4);
        std::fclose(f);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.message);
        // A refusal must come before the first write to the buffer, and the occupied flag must
        // stay clear as well.
        EXPECT_TRUE(samples(4) == before);
        EXPECT_EQ(buf[4].zauzet, 0u);
    }
}

// A file whose reads fail (EIO) after its first `good` bytes, as a failing disk's would.
struct failing_file {
    const bytes* b;
    size_t at, good;
};

// Follows the fopencookie contract: a count for data, 0 for the end, -1 for an error. With good at
// 3044, a request for 4096 bytes first gets 3044, and the next call fails. Returning 0 there would
// look like an ordinary end of file.
ssize_t failing_read(void* cookie, char* out, size_t n) {
    failing_file& f = *(failing_file*)cookie;
    if (f.at >= f.good) {
        errno = EIO;
        return -1;
    }
    size_t m = std::min(n, f.good - f.at);
    std::memcpy(out, f.b->data() + f.at, m);
    f.at += m;
    return (ssize_t)m;
}

// A read error in the samples is said, not taken for the file's end; what was read stays.
TEST_F(Wav, AReadErrorIsReportedNotTakenForTheEnd) {
    bytes data = ramp(10000);
    for (uint32_t rate : {11025u, 22050u}) {
        SCOPED_TRACE(rate);
        DSP_SPEED = 11025;
        wav_layout s;
        s.rate = rate;
        bytes file = wav_file(s, data);
        // The header and 3000 samples can be read; the data chunk announces 10000, so the failure
        // falls in the middle of the samples.
        failing_file cookie = {&file, 0, 44 + 3000};
        FILE* f = fopencookie(&cookie, "rb", {failing_read, nullptr, nullptr, nullptr});
        ASSERT_NE(f, nullptr);
        const char* got = wav_load(f, 5);
        std::fclose(f);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, "Read");
        // At 22050 the step is 2: the 3000 readable bytes fill 1500 indices, and index t holds
        // data[2t + 1]. At equal rates index t holds data[t].
        uint32_t step = rate / 11025;
        for (uint32_t t = 0; t < 3000 / step; t++) ASSERT_EQ(buf[5].handler[t], data[step * t + step - 1]) << t;
    }
}

// make writes into a buffer that is already silent. length is a function because a buffer with no
// silent tail is saved whole, and that size is known only from duzina.
struct save_case {
    const char* what;
    std::function<void(unsigned char*, uint32_t)> make;
    std::function<uint32_t(uint32_t)> length;  // of the buffer's duzina
};

TEST_F(Wav, SaveWritesUpToTheLastSampleThatIsNotSilence) {
    const save_case cases[] = {
        {"silent from index 5000 on",
         [](unsigned char* s, uint32_t) {
             for (int i = 0; i < 5000; i++) s[i] = (unsigned char)(i % 127);
         },
         [](uint32_t) { return 5000u; }},
        {"no silent tail", [](unsigned char* s, uint32_t n) { s[n - 1] = 7; }, [](uint32_t n) { return n; }},
        {"only the first sample sounds", [](unsigned char* s, uint32_t) { s[0] = 3; }, [](uint32_t) { return 1u; }},
        {"all silence: one sample", [](unsigned char*, uint32_t) {}, [](uint32_t) { return 1u; }},
        {"an odd length", [](unsigned char* s, uint32_t) { s[30000] = 200; }, [](uint32_t) { return 30001u; }},
    };
    DSP_SPEED = 11025;
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(buf[5].handler, SILENCE, buf[5].duzina);
        c.make(buf[5].handler, buf[5].duzina);
        buf[5].zauzet = 1;
        dialog(5, IZBOR_SAVE, "ping1");
        // The entry was typed in lower case but the file name is in upper case. The cases
        // overwrite the same file, so the length check also shows that a shorter save leaves no
        // remains of a longer one.
        bytes file = read_file("WAV/PING1.WAV");
        uint32_t n = c.length(buf[5].duzina);
        // No pad byte is written: 30001 samples give 30045 bytes. The assertion also has to stop
        // the case here, since the slices below need at least 44 bytes.
        ASSERT_EQ(file.size(), 44 + n);
        EXPECT_TRUE(bytes(file.begin() + 44, file.end()) == bytes(buf[5].handler, buf[5].handler + n));
        bytes header(file.begin(), file.begin() + 44);
        bytes want;
        put_tag(want, "RIFF");
        // The file's size less the first eight bytes: 5000 samples give 5036 in a file of 5044.
        put32(want, n + 36);
        put_tag(want, "WAVE");
        put_tag(want, "fmt ");
        put32(want, 16);
        put16(want, 1);
        put16(want, 1);
        put32(want, 11025);
        put32(want, 11025);
        put16(want, 1);
        put16(want, 8);
        put_tag(want, "data");
        put32(want, n);
        EXPECT_TRUE(header == want);
    }
}

// Interoperability: libsndfile and sox read what Save writes with its rate, length and samples.
TEST_F(Wav, SavedFilesReadBackInLibsndfileAndSox) {
    DSP_SPEED = 22050;
    std::memset(buf[0].handler, SILENCE, buf[0].duzina);
    // Setting the lowest bit makes the values odd. The last one, for i = 12344, is 217 and not
    // silence, so the saved length is exactly 12345.
    for (int i = 0; i < 12345; i++) buf[0].handler[i] = (unsigned char)(i * 13 % 256 | 1);
    buf[0].zauzet = 1;
    dialog(0, IZBOR_SAVE, "IO");
    bytes want(buf[0].handler, buf[0].handler + 12345);

    SF_INFO info = {};
    SNDFILE* sf = sf_open("WAV/IO.WAV", SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.frames, 12345);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    bytes got(12345);
    // sf_read_raw counts bytes, which equals the frames only because a frame here is one 8-bit
    // sample.
    EXPECT_EQ(sf_read_raw(sf, got.data(), (sf_count_t)got.size()), 12345);
    sf_close(sf);
    EXPECT_TRUE(got == want);

    EXPECT_EQ(run("soxi -r WAV/IO.WAV"), "22050\n");
    EXPECT_EQ(run("soxi -s WAV/IO.WAV"), "12345\n");
    std::string raw = run("sox WAV/IO.WAV -t raw -e unsigned-integer -b 8 -");
    EXPECT_TRUE(raw == std::string(want.begin(), want.end()));
}

// Files made by sox at several rates, bare and with the chunks other programs add.
TEST_F(Wav, FilesMadeBySoxLoadAsSampleAndHold) {
    DSP_SPEED = 11025;
    for (int rate : {8000, 11025, 22050, 44100}) {
        for (bool chunks : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (chunks ? " with LIST chunks" : ""));
            std::string made = "WAV/S" + std::to_string(rate) + ".WAV";
            run("sox -n -r " + std::to_string(rate) + " -b 8 -e unsigned-integer -c 1 " + made +
                " synth 0.4 sine 300-3000 vol 0.9 2>&1");
            bytes file = read_file(made);
            ASSERT_GT(file.size(), 44u);
            bytes data = bytes(file.begin() + 44, file.end());
            // Comparing with sox's own raw output proves that the samples in this file really
            // start at byte 44, which the slice above and the insertion below depend on.
            ASSERT_EQ(run("sox " + made + " -t raw -"), std::string(data.begin(), data.end()));
            if (chunks) {
                bytes list = list_chunk();
                // Byte 36 is the boundary between the fmt chunk and the data tag. The front copy
                // has to be skipped, and the one at the end must not be loaded as sound.
                file.insert(file.begin() + 36, list.begin(), list.end());
                file.insert(file.end(), list.begin(), list.end());
                write_file(made, file);
            }
            FILE* f = std::fopen(made.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(wav_load(f, 6), nullptr);
            std::fclose(f);
            // 11025, 22050 and 44100 give whole steps of 1, 2 and 4, so the reference must match
            // exactly. 8000 gives a fraction and is held to the drift limit instead.
            if (rate % 11025 == 0)
                EXPECT_TRUE(samples(6) == held(data, rate, 11025, buf[6].duzina));
            else
                EXPECT_EQ(first_off_hold(buf[6].handler, buf[6].duzina, data, rate, 11025), -1);
        }
    }
}

TEST_F(Wav, TheDialogFindsAFileWhateverItsCase) {
    DSP_SPEED = 11025;
    write_file("WAV/ping1.wav", wav_file({}, ramp(1000)));
    buf[2].zauzet = 0;
    dialog(2, IZBOR_LOAD, "Ping1");
    EXPECT_EQ(buf[2].zauzet, 1u);
    EXPECT_EQ(buf[2].handler[999], ramp(1000)[999]);
    // Save replaces that file rather than adding a second one beside it.
    std::memset(buf[2].handler, SILENCE, buf[2].duzina);
    // One sounding sample at index 9 makes the saved length 10 and the file 54 bytes, well apart
    // from the 1044 bytes of the file it replaces.
    buf[2].handler[9] = 1;
    dialog(2, IZBOR_SAVE, "PING1");
    EXPECT_EQ(read_file("WAV/ping1.wav").size(), 44u + 10);
    // On a case-sensitive file system PING1.WAV could exist beside ping1.wav, so the directory is
    // counted as well as the old name being read.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator("WAV")) files += (bool)e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Wav, TheEntryTakesEightOfItsCharactersAndPassesThemOn) {
    std::memset(buf[1].handler, 1, buf[1].duzina);
    buf[1].zauzet = 1;
    // Lower case becomes upper case; "-", "[" and blanks are ignored; a ninth character too.
    for (char c : std::string("ab?:<-[ 12345")) key_queue(typed(c));
    // The accepted characters are A B ? : < 1 2 3, which makes eight, so 4 and 5 are dropped.
    // Backspace then removes the 3; had the extra digits been remembered, it would have removed
    // the 5 and left a longer name.
    key_queue(KC_BACKSPACE);
    key_queue(KC_ENTER);
    load_save(1, IZBOR_SAVE);
    EXPECT_EQ(access("WAV/AB?:<12.WAV", F_OK), 0);
}

TEST_F(Wav, EscapeOrAnEmptyEntryDoesNothing) {
    fill(3, {5, 6});
    buf[3].zauzet = 1;
    bytes before = samples(3);
    std::string screen_before = snapshot();
    // Two dialogs run per choice: one is left with Esc after a character was typed, the other gets
    // Enter with nothing typed. Neither may change the buffer, the screen or the folder.
    for (int izbor : {IZBOR_LOAD, IZBOR_SAVE, IZBOR_VOLUME}) {
        SCOPED_TRACE(izbor);
        key_queue(typed('a'));
        key_queue(KC_ESC);
        load_save(3, izbor);
        dialog(3, izbor, "");
    }
    EXPECT_TRUE(samples(3) == before);
    EXPECT_TRUE(snapshot() == screen_before);
    EXPECT_TRUE(std::filesystem::is_empty("WAV"));
}

// Box x 269..389 for buffer 2: the title, the entry field, "%" for the volume.
TEST_F(Wav, TheDialogShowsItsTitleAndEntry) {
    struct {
        int izbor;
        const char* title;
    } titles[] = {{IZBOR_LOAD, "Load filename"}, {IZBOR_SAVE, "Save filename"}, {IZBOR_VOLUME, "Change volume"}};
    buf[2].zauzet = 1;
    for (const auto& t : titles) {
        SCOPED_TRACE(t.title);
        clear_keybuf();
        // No Enter follows, so the dialog waits with "AB" in its field. The picture is taken at
        // 150 ms, and the second thread's Esc at 300 ms lets load_save return.
        key_queue(typed('A'));
        key_queue(typed('B'));
        std::thread later([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            key_queue(KC_ESC);
        });
        std::string shot = screen_during(150, [&t] { load_save(2, t.izbor); });
        later.join();
        EXPECT_TRUE(text_in(shot, 275, 35, t.title, COL_WHITE));
        EXPECT_TRUE(text_in(shot, 276, 49, "AB", COL_WHITE)) << "the entry at (x1 + 7, y1 + 17)";
        EXPECT_EQ(pixel_in(shot, 274, 47), COL_WHITE) << "the entry's frame";
        // Characters are 8 pixels wide: two of them after x = 276 end at 292, and the cursor
        // covers 293 to 298.
        EXPECT_EQ(pixel_in(shot, 293, 55), COL_WHITE) << "the cursor after two characters";
        EXPECT_EQ(pixel_in(shot, 298, 55), COL_WHITE);
        EXPECT_EQ(pixel_in(shot, 299, 55), COL_BG);
        EXPECT_EQ(text_in(shot, 355, 48, "%", COL_WHITE), t.izbor == IZBOR_VOLUME);
        EXPECT_EQ(pixel_in(shot, 269, 32), COL_WHITE) << "the box";
        EXPECT_EQ(pixel_in(shot, 389, 63), COL_WHITE);
    }
}

// A null second means a message of one line, which stands at a different height (y 35) from the
// two-line ones (y 40 and 50).
struct message_case {
    const char* what;
    int izbor;
    std::function<void()> prepare;
    const char* first;
    int x;  // of both lines, from x1
    const char* second;
};

// Each failure stands in the box for two seconds; afterwards the screen is as it was.
TEST_F(Wav, FailuresAreShownInTheBox) {
    const message_case cases[] = {
        {"missing file", IZBOR_LOAD, [] {}, "File not", 16, "found !!"},
        {"a file with no data chunk", IZBOR_LOAD,
         [] {
             bytes f = wav_file({}, ramp(10));
             write_file("WAV/X.WAV", bytes(f.begin(), f.begin() + 40));
         },
         "Format", 6, "error !!"},
        {"16-bit file", IZBOR_LOAD,
         [] {
             wav_layout s;
             s.block_align = 2, s.bits = 16;
             write_file("WAV/X.WAV", wav_file(s, ramp(10)));
         },
         "Not mono", 6, "error !!"},
        {"no WAV folder to save into", IZBOR_SAVE, [] { std::filesystem::remove_all("WAV"); }, "Error !!!", 6, nullptr},
        // Opening a FIFO for reading waits for a writer: it must not even be waited for.
        {"a FIFO named like a WAV file", IZBOR_LOAD, [] { mkfifo("WAV/X.WAV", 0644); }, "Not a regular", 6, "file !!"},
        {"a folder named like a WAV file", IZBOR_LOAD, [] { mkdir("WAV/X.WAV", 0755); }, "Not a regular", 6, "file !!"},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have removed the folder or left a file, a FIFO or a directory called
        // X.WAV. Both are reset before prepare sets up the new failure.
        mkdir("WAV", 0777);
        std::remove("WAV/X.WAV");
        c.prepare();
        fill(0, {4, 5});
        buf[0].zauzet = 1;
        bytes before = samples(0);
        std::string screen_before = snapshot();
        auto start = std::chrono::steady_clock::now();
        std::string shot = screen_during(1000, [&c] { dialog(0, c.izbor, "X"); });
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Buffer 0's box: (169, 32)-(289, 63).
        if (c.second) {
            EXPECT_TRUE(text_in(shot, 169 + c.x, 40, c.first, COL_WHITE));
            EXPECT_TRUE(text_in(shot, 169 + c.x, 50, c.second, COL_WHITE));
        } else {
            EXPECT_TRUE(text_in(shot, 175, 35, c.first, COL_WHITE));
        }
        // The lower bound shows that the message stood for its two seconds; the upper one shows
        // that nothing else blocked, such as opening the FIFO.
        EXPECT_GE(s, 2.0);
        EXPECT_LT(s, 3.0);
        EXPECT_TRUE(samples(0) == before);
        EXPECT_TRUE(snapshot() == screen_before);
        EXPECT_FALSE(std::filesystem::exists("WAV/X.WAV") && c.izbor == IZBOR_SAVE);
    }
}

// A header with no data chunk before a long stretch of the file (here 64 MB, sparse):
// the search reads to the end, and the tick runs meanwhile, so that the clock (and the
// streams and boundaries with it) goes on.
TEST_F(Wav, TheSearchForTheDataChunkTicksWhileItReads) {
    bytes f = wav_file({}, {});
    // The first 36 bytes end with the fmt chunk. truncate then extends the file with zeros, so no
    // data tag is found anywhere in it.
    write_file("WAV/LONG.WAV", bytes(f.begin(), f.begin() + 36));
    ASSERT_EQ(truncate("WAV/LONG.WAV", 64L << 20), 0);
    FILE* in = std::fopen("WAV/LONG.WAV", "rb");
    ASSERT_TRUE(in);
    // Only wav_load runs between this copy and the comparison at the end, so a changed clock text
    // must come from a tick inside the search.
    std::string drawn = time2;
    fixed_clock += 1;  // a second on: the next tick draws it
    EXPECT_STREQ(wav_load(in, 0), "Format");
    std::fclose(in);
    EXPECT_NE(time2, drawn);
}

// A write that fails part of the way (here: the file size limit, as a full disk would)
// shows the error and leaves the old file as it was, with nothing beside it.
TEST_F(Wav, AFailedSaveKeepsTheOldFile) {
    bytes old = wav_file({}, ramp(5000));
    write_file("WAV/KEEP.WAV", old);
    // With no silent tail the whole buffer is to be written, so the save runs into the 20000-byte
    // limit. The old file, at 5044 bytes, was written before the limit was set.
    std::memset(buf[7].handler, 1, buf[7].duzina);
    buf[7].zauzet = 1;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 20000;
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error that the save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string shot = screen_during(1000, [] { dialog(7, IZBOR_SAVE, "keep"); });  // box x1 = 519
    // Only the soft limit was lowered, so it can be raised again without privileges. Limit and
    // signal handling belong to the whole process and would affect later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(text_in(shot, 525, 35, "Error !!!", COL_WHITE));
    EXPECT_TRUE(read_file("WAV/KEEP.WAV") == old);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator("WAV")) files += (bool)e.is_regular_file();
    EXPECT_EQ(files, 1);
}

struct volume_case {
    const char* entry;
    bytes expect;  // for 0, 1, 64, 127, 128, 129, 200, 255
};

// A sample's distance from 128 is scaled by the percentage, cut towards zero and clipped to
// 0..255. At 50, the value 1 lies 127 below, which becomes 63 and gives 65. At 200, the value 200
// would reach 272 and is clipped to 255. An entry without digits counts as 0.
TEST_F(Wav, ChangeVolumeScalesAndClips) {
    const bytes in = {0, 1, 64, 127, 128, 129, 200, 255};
    const volume_case cases[] = {
        {"50", {64, 65, 96, 128, 128, 128, 164, 191}},
        {"200", {0, 0, 0, 126, 128, 130, 255, 255}},
        {"100", in},
        {"0", bytes(8, SILENCE)},
        {"ABC", bytes(8, SILENCE)},
    };
    for (const volume_case& c : cases) {
        SCOPED_TRACE(c.entry);
        fill(4, in);
        buf[4].zauzet = 1;
        dialog(4, IZBOR_VOLUME, c.entry);
        bytes want(buf[4].duzina);
        for (uint32_t i = 0; i < want.size(); i++) want[i] = c.expect[i % 8];
        EXPECT_TRUE(samples(4) == want);
    }
}

// The bar is full while the result stands for 300 ms.
TEST_F(Wav, ProgressBarsEndFull) {
    buf[1].zauzet = 1;
    std::memset(buf[1].handler, 9, buf[1].duzina);
    // The operations share this file in order: Save replaces it with the buffer's contents, and
    // Load then reads that back.
    write_file("WAV/P.WAV", wav_file({}, ramp(100)));
    struct {
        int izbor;
        const char* entry;
        const char* title;
    } ops[] = {{IZBOR_SAVE, "P", "Saving..."}, {IZBOR_LOAD, "P", "Loading..."}, {IZBOR_VOLUME, "90", "Changing vol."}};
    for (const auto& o : ops) {
        SCOPED_TRACE(o.title);
        std::string shot = screen_during(150, [&o] { dialog(1, o.izbor, o.entry); });
        EXPECT_TRUE(text_in(shot, 225, 35, o.title, COL_WHITE));  // box x1 = 219
        EXPECT_EQ(pixel_in(shot, 225, 47), COL_WHITE) << "the frame";
        EXPECT_EQ(pixel_in(shot, 332, 57), COL_WHITE);
        if (o.izbor != IZBOR_LOAD) {
            // The fill starts one pixel inside the frame; yellow at both its first and last
            // corners means the bar has reached its full width.
            EXPECT_EQ(pixel_in(shot, 226, 48), COL_YELLOW);
            EXPECT_EQ(pixel_in(shot, 329, 56), COL_YELLOW);
        }
    }
}

}  // namespace
