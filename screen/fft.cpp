#include "screen/fft.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/status.h"
#include "dsp/finder.h"
#include "dsp/spectrum.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/wave.h"

bool fft_shown = false;
double fft_tone = 0;

namespace {

const double SPAN_S = 0.5;      // seconds from the pick pointer
const double RANGE_DB = 70;     // from the panel's top to its bottom
const double TOP_STEP_DB = 10;  // the top is the strongest column rounded up to this
const int READOUT_X1 = 151, READOUT_Y1 = 201, READOUT_X2 = 306, READOUT_Y2 = 209;  // the "Pos:" box
const int TICK_HZ = 1000;       // a yellow dot on the bottom row at each whole kHz

// The samples the spectrum is taken of: from the pick pointer, else the marked block of
// the main buffer, else from the buffer's start; SPAN_S long unless a block sets it.
std::vector<uint8_t> stretch() {
    uint32_t L = main_lenght, n = (uint32_t)(SPAN_S * DSP_SPEED), from = 0;
    bool pick = buf[rx_active].block1 != 0;
    if (!pick && rx_active == MAIN_BUF && block_end != block_start) {
        from = block_start;
        n = block_end > block_start ? block_end - block_start : L - block_start + block_end;
    } else if (pick) {
        from = range_start;
    }
    n = std::min(n, L);
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = main_buffer[(from + i) % L];
    return out;
}

int column_of(double hz) {
    int x = WAVE_X1 + (int)(hz / (DSP_SPEED / 2.0) * (WAVE_X2 - WAVE_X1 + 1));
    return std::min(WAVE_X2, std::max(WAVE_X1, x));
}

void draw(const std::vector<uint8_t>& s) {
    std::vector<double> power;
    power_spectrum(s.data(), s.size(), power);
    int columns = WAVE_X2 - WAVE_X1 + 1;
    std::vector<double> db(columns, -1e9);
    for (size_t k = 0; k < power.size(); k++) {
        int c = column_of((double)k * DSP_SPEED / (double)s.size()) - WAVE_X1;
        db[c] = std::max(db[c], 10 * std::log10(power[k] + 1e-12));
    }
    double top = *std::max_element(db.begin(), db.end());
    top = std::ceil(top / TOP_STEP_DB) * TOP_STEP_DB;
    mouse_Hide();
    rectfill(screen, WAVE_X1, WAVE_Y1, WAVE_X2, WAVE_Y2, COL_BG);
    for (int c = 0; c < columns; c++) {
        if (db[c] < -1e8) continue;
        int y = WAVE_Y1 + (int)((top - db[c]) / RANGE_DB * (WAVE_Y2 - WAVE_Y1));
        if (y <= WAVE_Y2) vline(screen, WAVE_X1 + c, std::max(WAVE_Y1, y), WAVE_Y2, COL_WAVE);
    }
    for (int hz = TICK_HZ; hz < DSP_SPEED / 2; hz += TICK_HZ) putpixel(screen, column_of(hz), WAVE_Y2, COL_YELLOW);
    tone_peak t = strongest_tone(s.data(), s.size(), (unsigned)DSP_SPEED, PASS_LO_HZ, PASS_HI_HZ);
    fft_tone = t.hz;
    rectfill(screen, READOUT_X1, READOUT_Y1, READOUT_X2, READOUT_Y2, COL_BG);
    if (t.hz > 0) {
        vline(screen, column_of(t.hz), WAVE_Y1, WAVE_Y2, COL_GREEN);
        textprintf_ex(screen, font, 154, 202, COL_WHITE, -1, "Tone: %7.1f Hz", t.hz);
    } else {
        textout_ex(screen, font, "Tone: none", 154, 202, COL_WHITE, -1);
    }
    mouse_Show();
}

}  // namespace

int fft(int status) {
    if (fft_shown) {
        status &= ~WS_FFT;
        mouse_Hide();
        ispis_wavea();
    } else {
        draw(stretch());
        fft_shown = true;
    }
    ispis_wave_table(status);
    return status;
}

void fft_forget() {
    fft_shown = false;
    fft_tone = 0;
}
