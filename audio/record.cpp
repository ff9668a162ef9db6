/*
 * Hands the sound card back and forth between the library's sound system and the own driver around
 * each recording. Starting one silences playback and transmission, removes the library's sound and
 * lets the driver fill the main buffer by interrupt. A full buffer only raises a flag in the
 * handler, and the main program does the rest later; a stop by hand aborts the transfer and
 * restores the library at once.
 */
#include "audio/record.h"

#include <allegro.h>

#include <atomic>
#include <cstdio>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/wave.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

std::atomic<bool> end_pending{false};  // set by the handler, taken by finish_recording
bool driver_holds_card = false;        // the library's sound system is removed


// The card back to the library's sound system; a failure ends the program.
void give_card_back() {
    if (!driver_holds_card) return;
    // Cleared before the attempt, so a failed install is not tried again.
    driver_holds_card = false;
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0) return;
    char message[300];
    std::snprintf(message, sizeof message, "Error initialising sound system\n%s\n", allegro_error);
    error_hapend(message);
}

}  // namespace

void recording_ended() {
    ws_post(WS_ENDED, ~WS_NOT_RECEIVING);
    end_pending = true;
}

void finish_recording() {
    // The exchange takes the flag in one step, so each recording's end is handled once however
    // many callers ask.
    if (!end_pending.exchange(false)) return;
    give_card_back();
    postavi_mixer(1);
    PTT(0);
    if (PERIOD == 0 && LOOPRECORDING == 1) key_queue(KC_R);
}

int record(int status) {
    finish_recording();
    stop_playback();
    stop_tx_stream();
    status &= WS_NOT_SOUNDING;
    PTT(0);
    rest_fed(100);
    bio = WAVE_X1;
    oldposition = 0;
    set_startperiod();
    TX = 0;
    ispis_txtexta();
    int shown = Maktivan;
    mouse_Hide();
    rectfill(screen, STRIP_X1, STRIP_Y1, STRIP_X2, STRIP_Y2, COL_BG);
    if (shown) mouse_Show();
    ispis_wave_table(status);
    buf[MAIN_BUF].zauzet = 1;
    ispis_ikona(-1);
    remove_sound();
    driver_holds_card = true;
    if (!sb_init()) error_hapend("Cannot init card\n");
    set_mono();
    // Returns at once while interrupts do the storing. The last PLAYBUF samples of the main buffer
    // stay unwritten; the difference is unsigned, so main_lenght must exceed PLAYBUF.
    SoundRec((uint32_t)DSP_SPEED, main_buffer, main_lenght - (uint32_t)PLAYBUF);
    postavi_mixer(0);
    ispis_wave_table(status);
    return status;
}

int stop(int status) {
    status &= WS_NOT_ENDED;
    // The ended bit is only displayed during the pause; the returned status lacks it.
    ispis_wave_table(status | WS_ENDED);
    rest_fed(100);
    ispis_wave_table(status);
    set_startperiod();
    postavi_mixer(1);
    if (!(work_status & WS_TRANSMITTING)) PTT(0);
    return status;
}

void stop_recording() {
    finish_recording();
    if (work_status & WS_RECORDING) {
        // The abort comes first, as it stores the partial block and unhooks the handler before the
        // library takes the card. It doesn't set end_pending.
        sb_abort();
        give_card_back();
        work_status &= WS_NOT_RECORDING;
    }
    postavi_mixer(1);
    set_stereo();
    if (!(work_status & WS_TRANSMITTING)) PTT(0);
}
