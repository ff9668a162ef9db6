#include "core/tick.h"

#include <allegro.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "audio/buffers.h"
#include "audio/dcode.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/input.h"
#include "core/quit.h"
#include "core/status.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/wave.h"
#include "transmit/send.h"
#include "transmit/tx.h"

char STARTPERIOD[4] = "000";
char date1[14] = "00. xxx 0000";
char date2[14] = "00. xxx 0000";
char time1[10] = "00:00:00";
char time2[10] = "--.--.--";
int oldplaypointer = 0;
int oldrecpointer = 0;
int32_t oldposition = 0;
std::time_t fixed_clock = 0;
bool record_request = false;

namespace {

bool periods_started = false;  // the main loop has begun; set by start_periods
std::time_t clock_second = -1;  // the second date1 and time1 hold, -1 = none yet

const int DATE_CHARS = 12, TIME_CHARS = 8;

using steady = std::chrono::steady_clock;
const long NS_PER_S = 1000000000;
const long INPUT_NS = 10000000;      // the longest sleep of a pass: input is read this often
const long PAST_SECOND_NS = 100000;  // a wake-up for a new second comes this far after it

// Position strip under the waveform and the read-out of the current position.
// The bar lies inside the strip, one pixel in from its edges.
const int BAR_X1 = STRIP_X1, BAR_Y1 = STRIP_Y1 + 1, BAR_X2 = STRIP_X2 - 1, BAR_Y2 = STRIP_Y2 - 1;
const int BAR_STEPS = 485;  // a bar of x = 0..484 columns ends at BAR_X1 + x
const int POS_X = POSITION_FIELD.x1, POS_Y = POSITION_FIELD.y1, POS_X2 = POSITION_FIELD.x2, POS_Y2 = POSITION_FIELD.y2;
// The clock: eight seven-segment cells, each cleared as (x, 227)-(x + 48, 268).
const int CELL_X = CLOCK_CELL.x1, CELL_Y = CLOCK_CELL.y1, CELL_STEP = CLOCK_CELL_STEP;
const int CELL_W = CLOCK_CELL.x2 - CLOCK_CELL.x1, CELL_H = CLOCK_CELL.y2 - CLOCK_CELL.y1;
const int DATE_X = DATE_FIELD.x1, DATE_X2 = DATE_FIELD.x2, DATE_Y2 = DATE_FIELD.y2;

// Reads the local time (or the tests' fixed time) into date1 and time1 from the
// standard text "Www Mmm dd hh:mm:ss yyyy". The texts change only with the second, so
// they are formatted once a second, not on every one of the loop's passes.
void read_clock() {
    std::time_t now = fixed_clock ? fixed_clock : std::time(nullptr);
    if (now == clock_second) return;
    clock_second = now;
    std::tm t;
    char text[32];
    if (!localtime_r(&now, &t) || !asctime_r(&t, text)) return;  // a year beyond 9999
    std::memcpy(date1, text + 8, 2);
    std::memcpy(date1 + 4, text + 4, 3);
    std::memcpy(date1 + 8, text + 20, 4);
    std::memcpy(time1, text + 11, 2);
    std::memcpy(time1 + 3, text + 14, 2);
    std::memcpy(time1 + 6, text + 17, 2);
}

void copy_period_digits() {
    STARTPERIOD[0] = time1[4];
    STARTPERIOD[1] = time1[6];
    STARTPERIOD[2] = time1[7];
}

// Boundaries come from the minute-units and second digits of the clock, n = 0..959.
// 1.0-minute periods: every change of the minute-units digit.
// 2.5-minute periods, a 10-minute grid of four periods, with p where the activity began:
//   [0:00 .. 2:29] -> 2:30 -> [2:30 .. 4:59] -> 5:00 -> [5:00 .. 7:29] -> 7:30 -> [7:30 .. 9:59] -> 0:00
bool period_boundary() {
    if (PERIOD == 1) return time1[4] != STARTPERIOD[0];
    int n = (time1[4] - '0') * 100 + (time1[6] - '0') * 10 + (time1[7] - '0');
    int p = std::atoi(STARTPERIOD);
    return (p <= 229 && n >= 230) || (p <= 499 && n >= 500) || (p <= 729 && n >= 730) ||
           (p >= 730 && n <= 729);
}

// The playing bits go with the playback stream, so that the next boundary finds the
// station idle rather than playing in silence.
void stop_all() {
    stop_tx_stream();
    stopsend();
    stop_playback();
    work_status = ws_apply(stop((work_status & ~(WS_PLAYING | WS_PICKPLAY)) | WS_ENDED));
}

// What a boundary ends and starts, the first case that applies:
//   a recording      -> stop it; send the automatic message, if any
//   transmit or play -> stop all; AutoRecord on: ask the main loop for a recording
//   nothing running  -> send the automatic message; else with AutoRecord ask for one
// The boundary ends a transmission itself, and asks for the recording by a request
// rather than a queued "r": a dialog open at the boundary would read the key (the
// mixer window ignores it, an editor types it) and leave the transmitter keyed.
void at_boundary() {
    if (work_status & WS_RECORDING) {
        stop_recording();
        stop_all();
        if (TXNEXT != 0) send(TXNEXT - 1);
    } else if (work_status & (WS_TRANSMITTING | WS_PLAYING | WS_PICKPLAY)) {
        stop_all();
        if (AUTORECORD) record_request = true;
    } else {
        stop_recording();
        stop_all();
        if (TXNEXT != 0)
            send(TXNEXT - 1);
        else if (AUTORECORD)
            record_request = true;
    }
}

// Which period of its pair the clock is in: 1 the first (even minutes; with 2.5-minute
// periods those that begin at m0:00 and m5:00), 2 the second.
int period_of_pair() {
    int n = (time1[4] - '0') * 100 + (time1[6] - '0') * 10 + (time1[7] - '0');
    if (PERIOD == 1) return n / 100 % 2 + 1;
    return n % 500 < 230 ? 1 : 2;
}

// With TxPeriod set the clock alone decides: every boundary ends what runs; the
// station's transmit period then sends the automatic message, if one is set, and a
// receive period asks for a recording with AutoRecord on.
void at_boundary_by_clock() {
    stop_recording();
    stop_all();
    if (period_of_pair() == TxPeriod) {
        if (TXNEXT != 0) send(TXNEXT - 1);
    } else if (AUTORECORD) {
        record_request = true;
    }
}

// The strip shows `colour` from BAR_X1 + 1 to BAR_X1 + x and the background elsewhere.
void position_bar(int x, int colour) {
    vline(screen, BAR_X1, BAR_Y1, BAR_Y2, COL_BG);
    if (x > 0) rectfill(screen, BAR_X1 + 1, BAR_Y1, BAR_X1 + x, BAR_Y2, colour);
    if (BAR_X1 + x < BAR_X2) rectfill(screen, BAR_X1 + x + 1, BAR_Y1, BAR_X2, BAR_Y2, COL_BG);
}

void position_readout(uint32_t position) {
    rectfill(screen, POS_X, POS_Y, POS_X2, POS_Y2, COL_BG);
    num_ispis(POS_X, POS_Y, position, 7, 1, COL_WHITE);
}

int bar_length(uint32_t position) { return (int)(BAR_STEPS * position / main_lenght); }

// What is heard now lies two stream buffers of output behind the read position: in input
// samples, one an output sample with the speed effect off, speed + 1 an output sample at
// speed >= 0, one every |speed| + 1 output samples when slowed down.
uint32_t queued_input() {
    uint32_t out = 2 * (uint32_t)PLAYBUF;
    if (onspeed != 1) return out;
    return speed < 0 ? out / (uint32_t)(1 - speed) : out * (uint32_t)(speed + 1);
}

void show_play_position(int maska) {
    uint32_t q = (buf_pos1 + main_lenght - queued_input() % main_lenght) % main_lenght;
    mouse_Hide();
    position_readout(q);
    if (!(maska & 1)) return;
    int x = bar_length(q);
    position_bar(x, COL_DARKGREEN);
    oldplaypointer = BAR_X1 + x;
    hline(screen, BAR_X1, WAVE_CENTRE, WAVE_FRAME_X2, COL_WHITE);
    if (x > 5) {
        hline(screen, BAR_X1 - 5 + x, WAVE_CENTRE, BAR_X1 + 5 + x, COL_BG);
        putpixel(screen, BAR_X1 + x, WAVE_CENTRE, COL_YELLOW);
    }
}

// Fills a buffer of each stream that exists and runs, when the library offers one free;
// true when the playback stream took one. The transmit stream is filled while it offers
// buffers: through the TX delay's silence it may ask for several at once, to run ahead.
bool refill_streams() {
    if ((work_status & WS_TRANSMITTING) && tx_signal) {
        while (unsigned char* out = (unsigned char*)get_audio_stream_buffer(tx_signal)) {
            puni_tx_signal(out);
            free_audio_stream_buffer(tx_signal);
        }
    }
    if (!(work_status & (WS_PLAYING | WS_PICKPLAY)) || !playback_stream) return false;
    unsigned char* out = (unsigned char*)get_audio_stream_buffer(playback_stream);
    if (!out) return false;
    puni_playback(out);
    free_audio_stream_buffer(playback_stream);
    return true;
}

// While recording: the read-out, the red bar and the newest samples of the waveform.
// A driver found idle also ends a recording whose position has not moved (a playback
// start stops the card but hands back its status with the recording bit still set).
void recording_progress(int maska) {
    if (!(work_status & WS_RECORDING) || (maska & 2)) return;
    uint32_t p = main_lenght - sb_curlength.load();
    bool idle = !sb_dma_active.load();
    if (p == (uint32_t)oldposition && !idle) return;
    mouse_Hide();
    if (idle) {
        work_status = ws_apply(stop((work_status & ~WS_RECORDING) | WS_ENDED));
        ispis_wavea();
        mouse_Hide();
    }
    position_readout(p);
    int x = bar_length(p);
    position_bar(x, COL_RED);
    oldrecpointer = BAR_X1 + x;
    ispis_wavea2((long)p - 2 * PLAYBUF, (long)p - PLAYBUF - 1);
    oldposition = (int32_t)p;
}

}  // namespace

void ispis_vremena(int flag) {
    read_clock();
    if (std::memcmp(date1, date2, DATE_CHARS) != 0) {
        std::memcpy(date2, date1, DATE_CHARS);
        mouse_Hide();
        rectfill(screen, DATE_X, 0, DATE_X2, DATE_Y2, COL_BG);
        textout_ex(screen, font, date1, DATE_X, 0, COL_WHITE, -1);
    }
    if (std::memcmp(time1, time2, TIME_CHARS) == 0) return;
    if (flag) {
        mouse_Hide();
        for (int i = 0; i < TIME_CHARS; i++) {
            int x = CELL_X + CELL_STEP * i;
            if (time1[i] != time2[i]) rectfill(screen, x, CELL_Y, x + CELL_W, CELL_Y + CELL_H, COL_BG);
        }
        for (int i = 0; i < TIME_CHARS; i++)
            if (time1[i] != time2[i]) ispis_slova(time1 + i, CELL_X + CELL_STEP * i, CELL_Y);
    }
    std::memcpy(time2, time1, TIME_CHARS);
}

void tick_reset() {
    std::strcpy(STARTPERIOD, "000");
    std::strcpy(date1, "00. xxx 0000");
    std::strcpy(date2, "00. xxx 0000");
    std::strcpy(time1, "00:00:00");
    std::strcpy(time2, "--.--.--");
    oldplaypointer = oldrecpointer = 0;
    oldposition = 0;
    periods_started = false;
    record_request = false;
    clock_second = -1;
}

void start_periods() {
    std::strcpy(STARTPERIOD, "000");
    periods_started = true;
}

void set_startperiod() {
    read_clock();
    copy_period_digits();
}

void kuca(int maska) {
    finish_recording();
    ws_now();  // a recording's end that the driver posted counts before anything here decides
    int shown = Maktivan;
    if (kkk == KC_CTRL_INSERT) {
        // No message and no error path: a file that cannot be written is simply missing.
        mouse_Hide();
        get_palette(pal);
        save_bitmap(dos_path("screen.bmp").c_str(), screen, pal);
        kkk = 0;
    }
    ispis_vremena(maska & 1);
    if (stop_signal_caught()) {
        // Ctrl+Z and the like: the station is idle before the process stops, and idle when
        // it is continued; the transmitter was released as the signal came.
        stop_recording();
        stop_all();
        stop_for_signal();
    }
    if (PERIOD != 0 && periods_started && period_boundary()) {
        copy_period_digits();
        if (TxPeriod)
            at_boundary_by_clock();
        else
            at_boundary();
    }
    if (refill_streams() && !(maska & 2)) show_play_position(maska);
    recording_progress(maska);
    dcode_poll(maska);
    if (shown)
        mouse_Show();
    else
        mouse_Hide();
}

long idle_ns() {
    long ns = INPUT_NS;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    ns = std::min(ns, NS_PER_S - now.tv_nsec + PAST_SECOND_NS);
    if (((work_status & WS_TRANSMITTING) && tx_signal) || ((work_status & (WS_PLAYING | WS_PICKPLAY)) && playback_stream))
        ns = std::min(ns, (long)(NS_PER_S / 2 * PLAYBUF / DSP_SPEED));
    return ns;
}

void idle() { cpu_idle(idle_ns()); }

namespace {

// A pass's sleep of a fixed wait that ends at `end`: not past it.
void idle_until(steady::time_point end) {
    long left = (long)std::chrono::duration_cast<std::chrono::nanoseconds>(end - steady::now()).count();
    cpu_idle(std::min(idle_ns(), left));
}

}  // namespace

void rest_fed(int ms) {
    auto end = steady::now() + std::chrono::milliseconds(ms);
    while (steady::now() < end) {
        refill_streams();
        idle_until(end);
        check_signals();
    }
}

void wait_ticking(int ms, int maska) {
    auto end = steady::now() + std::chrono::milliseconds(ms);
    while (steady::now() < end) {
        kuca(maska);
        idle_until(end);
        check_signals();
    }
}
