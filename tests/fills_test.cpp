// The playback and keyer fills against plain per-sample copies of themselves, as they
// were written before they went in runs: the same bytes and the same state after every
// buffer, over every speed and tone step, every message character and the wraps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/buffers.h"
#include "audio/playfill.h"
#include "core/config.h"
#include "transmit/tx.h"

namespace reference {

void puni_playback(unsigned char* out) {
    vspeed = std::abs(speed);
    for (int i = 0; i < PLAYBUF; i++) {
        int s = main_buffer[buf_pos1];
        if (onspeed == 1 && speed < 0) {
            if (++brojac > vspeed) {
                brojac = 0;
                buf_pos1++;
            }
        } else if (onspeed == 1) {
            buf_pos1 += vspeed + 1;
        } else {
            buf_pos1++;
        }
        buf_pos1 %= main_lenght;
        if (tone != 0 && ontone == 1) {
            mnoz_brojac = (mnoz_brojac + 1) % mnoz_ima;
            s = (int)(SILENCE + (s - SILENCE) * mnozitelj[mnoz_brojac]);
        }
        out[i] = (unsigned char)s;
    }
}

unsigned char sinus() {
    sinecnt++;
    return (unsigned char)(std::sin(sinecnt * sinetmp) * 127.0 + 128.0);
}

unsigned char sine() {
    if (FPU == 1) return sinus();
    if (++sinebrojac >= SINELENGHT) sinebrojac = 0;
    return tx_sinus[sinebrojac];
}

unsigned char transmite() {
    if (TX == TX_TUNE) return sine();
    if (TXsign == -1) {
        signs = dobavi_sign((unsigned char)txtext[(TX - 1) * 80 + TXpos]);
        TXpos = (TXpos + 1) % (TXlen > 0 ? TXlen : 40);
        TXsign = 0;
    }
    oldsine = signs[TXsign] == '1' ? sine() : SILENCE;
    if (TXin < inima) {
        TXin++;
    } else {
        TXin = 0;
        TXsign++;
        if (TXsign >= (int)std::strlen(signs)) TXsign = -1;
    }
    return oldsine;
}

void puni_tx_signal(unsigned char* data) {
    if (TX < 1 || TX > TX_TUNE) {
        std::memset(data, SILENCE, (size_t)PLAYBUF);
        return;
    }
    for (int i = 0; i < PLAYBUF; i++) {
        if (pauza > 0) {
            pauza--;
            data[i] = SILENCE;
        } else {
            data[i] = transmite();
        }
    }
}

}  // namespace reference

namespace {

struct playback_state {
    uint32_t pos;
    int32_t count;
    int mnoz, vs;
};
playback_state playback_now() { return {buf_pos1, brojac, mnoz_brojac, vspeed}; }
void set_playback(const playback_state& s) {
    buf_pos1 = s.pos;
    brojac = s.count;
    mnoz_brojac = s.mnoz;
    vspeed = s.vs;
}

class Fills : public testing::Test {
protected:
    std::vector<unsigned char> samples;
    void SetUp() override {
        buf_pos1 = 0;
        brojac = 0;
        mnoz_brojac = 0;
    }
    // A buffer of every sample value in random order, `length` long.
    void recording(uint32_t length) {
        samples.resize(length);
        std::srand(7);
        for (unsigned char& s : samples) s = (unsigned char)(std::rand() & 0xFF);
        main_buffer = samples.data();
        main_lenght = length;
    }
    // One buffer by each fill from the same state; false (with a message) when they differ.
    static bool same_playback(int setting) {
        std::vector<unsigned char> want(PLAYBUF), got(PLAYBUF, 0x55);
        playback_state before = playback_now();
        reference::puni_playback(want.data());
        playback_state after = playback_now();
        set_playback(before);
        puni_playback(got.data());
        playback_state now = playback_now();
        bool same = want == got && now.pos == after.pos && now.count == after.count && now.mnoz == after.mnoz &&
                    now.vs == after.vs;
        if (!same)
            ADD_FAILURE() << "setting " << setting << ": speed " << speed << " onspeed " << onspeed << " tone "
                          << tone << " ontone " << ontone << " from position " << before.pos << " count "
                          << before.count << " index " << before.mnoz;
        return same;
    }
};

// Every reachable speed, both ways of each switch and every tone, at two rates and
// three buffer sizes; the settings follow each other without a restart, as a dragged
// knob does, so a repeat counter beyond a smaller factor and a sine index beyond a
// shorter table are met too. The recording is short and of odd length: the read
// position wraps many times, at every phase of the step.
TEST_F(Fills, PlaybackMatchesThePerSampleFill) {
    std::vector<int> speeds;
    for (int s = -179; s < -29; s += 5) speeds.push_back(s);
    for (int s = -29; s <= 3; s++) speeds.push_back(s);
    const struct {
        long rate;
        int buffer;
        uint32_t length;
    } runs[] = {{11025, 256, 4099}, {44100, 1000, 3}, {8000, 4096, 1031}};
    int setting = 0;
    for (const auto& r : runs) {
        DSP_SPEED = r.rate;
        PLAYBUF = r.buffer;
        recording(r.length);
        buf_pos1 = r.length - 1;
        for (int t = 0; t <= 62; t++) {
            if (t != 0) playback_sine(t);
            tone = t;
            for (int on = 0; on < 4; on++) {
                onspeed = on & 1;
                ontone = on >> 1;
                for (int s : speeds) {
                    speed = s;
                    ++setting;
                    if (!same_playback(setting) || !same_playback(setting)) return;
                }
            }
        }
    }
}

struct keyer_state {
    int pos, sign, in, sb;
    const char* signs;
    unsigned char old;
    int32_t pause, cnt;
};
keyer_state keyer_now() { return {TXpos, TXsign, TXin, sinebrojac, signs, oldsine, pauza, sinecnt}; }
void set_keyer(const keyer_state& s) {
    TXpos = s.pos;
    TXsign = s.sign;
    TXin = s.in;
    sinebrojac = s.sb;
    signs = s.signs;
    oldsine = s.old;
    pauza = s.pause;
    sinecnt = s.cnt;
}

class KeyerFill : public testing::Test {
protected:
    unsigned char table[TX_SINUS_SIZE];
    char text[640];
    unsigned char* saved_sinus = nullptr;
    char* saved_text = nullptr;
    void SetUp() override {
        saved_sinus = tx_sinus;
        saved_text = txtext;
        tx_sinus = table;
        txtext = text;
        for (int i = 0; i < 640; i++) text[i] = (char)(i * 7 + i / 80);  // every byte, all 64 patterns
    }
    void TearDown() override {
        tx_sinus = saved_sinus;
        txtext = saved_text;
        TX = 0;
    }
    void start(int tx, int len, int32_t pause) {
        TX = tx;
        TXpos = 0;
        TXsign = -1;
        TXlen = len;
        pauza = pause;
        set_tx();
        set_sine();
    }
    static bool same_buffer(const char* what) {
        std::vector<unsigned char> want(PLAYBUF), got(PLAYBUF, 0x55);
        keyer_state before = keyer_now();
        reference::puni_tx_signal(want.data());
        keyer_state after = keyer_now();
        set_keyer(before);
        puni_tx_signal(got.data());
        keyer_state now = keyer_now();
        bool same = want == got && now.pos == after.pos && now.sign == after.sign && now.in == after.in &&
                    now.sb == after.sb && now.signs == after.signs && now.old == after.old &&
                    now.pause == after.pause && now.cnt == after.cnt;
        if (!same)
            ADD_FAILURE() << what << ": TX " << TX << " FPU " << FPU << " " << TXSPEED << " lpm " << TXTONE
                          << " Hz at " << DSP_SPEED << " Hz, from character " << before.pos << " element "
                          << before.sign << " sample " << before.in << " phase " << before.cnt;
        return same;
    }
};

// Every speed and tone step the controls give, from the table and computed, the
// settings following each other in the middle of a message.
TEST_F(KeyerFill, EverySpeedAndToneStepMatchesThePerSampleKeyer) {
    for (long rate : {11025L, 44100L}) {
        DSP_SPEED = rate;
        PLAYBUF = rate == 44100 ? 1000 : 256;
        for (int fpu = 0; fpu < 2; fpu++) {
            FPU = fpu;
            TXSPEED = 1000;
            TXTONE = 1000;
            start(3, 40, 0);
            for (long s = 100; s <= 16500; s += s < 3000 ? 100 : 250) {
                TXSPEED = s;
                set_tx();
                for (long t = 100; t <= 8500 && t < rate / 2; t += 100) {
                    TXTONE = t;
                    set_sine();
                    if (!same_buffer("speed and tone sweep") || !same_buffer("speed and tone sweep")) return;
                }
            }
        }
    }
}

// Each message line keyed twice round at the fastest speed, at both rates, so every
// character of every line is keyed; the leading silence across buffers and ending within one; the
// tune; a line without end marker; an idle keyer; a phase counter far from zero.
TEST_F(KeyerFill, WholeMessagesTuneAndSilenceMatchThePerSampleKeyer) {
    const struct {
        const char* what;
        int tx, len;
        int32_t pause, phase;
        long lpm, hz;
        int buffer;
    } cases[] = {
        {"line 1", 1, 40, 0, 0, 16500, 700, 4096},
        {"line 2", 2, 37, 0, 0, 16500, 1900, 4096},
        {"line 3", 3, 40, 0, 0, 16500, 2400, 4096},
        {"line 4", 4, 40, 0, 0, 16500, 3100, 4096},
        {"line 5", 5, 40, 0, 0, 16500, 8500, 4096},
        {"a line of three", 5, 3, 0, 0, 16500, 8500, 256},
        {"line 6", 6, 40, 0, 0, 16500, 100, 4096},
        {"no end marker", 2, 0, 0, 0, 8000, 1000, 4096},
        {"every element split across buffers", 6, 40, 0, 0, 500, 1000, 256},
        {"silence across buffers", 1, 40, 5000, 0, 2000, 1000, 256},
        {"silence ending within a buffer", 1, 40, 300, 0, 2000, 1000, 256},
        {"no silence left", 1, 40, -20, 0, 2000, 1000, 256},
        {"tune", TX_TUNE, 40, 700, 0, 2000, 1000, 1000},
        {"idle", 0, 0, 0, 0, 2000, 1000, 256},
        {"phase far from zero", 1, 40, 0, 1000000000, 16500, 1300, 4096},
        {"tune, phase far from zero", TX_TUNE, 40, 0, 2000000000, 2000, 8300, 4096},
    };
    for (long rate : {44100L, 11025L}) {
        DSP_SPEED = rate;
        for (const auto& c : cases) {
            for (int fpu = 0; fpu < 2; fpu++) {
                FPU = fpu;
                PLAYBUF = c.buffer;
                TXSPEED = c.lpm;
                TXTONE = c.hz;
                start(c.tx, c.len, c.pause);
                sinecnt += c.phase;
                bool message = c.tx >= 1 && c.tx < TX_TUNE;
                int rounds = 0;  // times the message came round to its first character
                for (int b = 0; b < (message ? 5000 : 20) && (!message || rounds < 2); b++) {
                    int before = TXpos;
                    if (!same_buffer(c.what)) return;
                    if (TXpos < before) rounds++;
                }
                EXPECT_TRUE(!message || rounds == 2) << c.what << ": the message did not come round";
            }
        }
    }
}

// A line edited, and its end marker moved, while it is keyed at a fast speed, where the
// line's runs are kept from buffer to buffer: each buffer keys the line as it now reads.
TEST_F(KeyerFill, AnEditedLineIsKeyedAsItNowReads) {
    for (long rate : {11025L, 44100L}) {
        DSP_SPEED = rate;
        PLAYBUF = 4096;
        FPU = 0;
        TXSPEED = 16500;
        TXTONE = 1000;
        start(1, 40, 0);
        for (int b = 0; b < 40; b++) {
            text[b * 7 % 40] = (char)('A' + b % 26);
            if (b == 20) TXlen = 23;
            if (!same_buffer("an edited line")) return;
        }
    }
}

// An element whose count of samples already stands past the element's length (the
// length shortened under it) ends after one more sample, in a dot, a dash and a gap.
TEST_F(KeyerFill, AnElementPastItsLengthEndsAfterOneSample) {
    DSP_SPEED = 44100;
    PLAYBUF = 64;
    TXSPEED = 2000;
    TXTONE = 1000;
    for (int fpu = 0; fpu < 2; fpu++) {
        FPU = fpu;
        for (int sign : {0, 2, 3, 5}) {  // in "1 111   " (A): the dot, the dash's first unit, its middle, the gap
            start(1, 40, 0);
            text[0] = 'A';
            signs = dobavi_sign('A');
            TXpos = 1;
            TXsign = sign;
            TXin = inima + 7;
            if (!same_buffer("past its length")) return;
        }
    }
}

// The computed tone where the argument's own rounding is largest, at a phase step that
// no rate and tone give, so that the samples meet the truncation's steps at every
// distance: a few of four million land closer to one than the rotation can tell.
TEST_F(KeyerFill, ComputedToneMatchesTheSineFarFromZero) {
    FPU = 1;
    PLAYBUF = 4096;
    TX = TX_TUNE;
    pauza = 0;
    sinetmp = 0.7131;
    sinecnt = 2000000000;
    for (int b = 0; b < 1000; b++)
        if (!same_buffer("far from zero")) return;
}

}  // namespace
