// KESTRA: meteor-scatter HSCW station. The start-up sequence, then the main loop,
// then the clean-up with the farewell text.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/alsa_errors.h"
#include "platform/bus.h"
#include "platform/capture.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/install.h"
#include "platform/keys.h"
#include "platform/mixer_alsa.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/transfer.h"
#include "screen/wave.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

const char* const version = "V0.70Beta!";
const char* const v_date = "22.03.1998";
// A paragraph is 16 bytes: 0x3000 = 12288 paragraphs, 12288 * 16 = 196608 bytes.
const uint32_t DOS_PARAGRAPHS = 0x3000;  // 192 KB for the two DMA halves
const int TXTEXT_SIZE = 640;
// Indexed directly by TXPort: 1 gives COM1, 5 gives LPT1. Entry 0 only keeps the numbering, since
// print_summary skips the line for it; a port above 6 needs a new entry here.
const char* const PTT_PORT_LINES[] = {"", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};

// Prints the settings as ucitaj_ini left them, so it has to run after it.
void print_summary() {
    const char* m = con_mark();
    std::printf("%sSample rate : %ld Hz\n", m, DSP_SPEED);
    std::printf("%sTXSpeed : %ld lpm\n", m, TXSPEED);
    std::printf("%sTXTone : %ld Hz\n", m, TXTONE);
    std::printf("%sMyCall : %s\n", m, MYCALL);
    std::printf("%sSpaceDelay : %ld ms\n", m, SPACEDELAY);
    if (TXPort > 0) std::printf("- PTT port : %s\n", PTT_PORT_LINES[TXPort]);
    std::printf("%sTX delay : %ld ms\n", m, TXDelay);
    std::printf("%sPTT active : %s\n", m, PTTActive ? "on" : "off");
    std::printf("%sAutoPeriod : %s\n", m, PERIOD == 1 ? "1.0 min" : PERIOD == 2 ? "2.5 min" : "OFF");
    if (TxPeriod) std::printf("%sTX period : the %s of each pair\n", m, TxPeriod == 1 ? "first" : "second");
}

void draw_panels() {
    // The first argument is the buffer shown before; -1 because none has been drawn yet.
    mouse_Hide(); ispis_rx_table(-1, MAIN_BUF);
    mouse_Hide(); ispis_wave_table(work_status);
    mouse_Hide(); ispis_tools(tools_maska);
    mouse_Hide(); ispis_speed(speed, 0);
    mouse_Hide(); ispis_tone(tone, 0);
    mouse_Hide(); ispis_cwspeed(cwspeed, 0);
    mouse_Hide(); ispis_ikona(-1);
    mouse_Hide(); ispis_copy(0, tools_maska);
    mouse_Hide(); ispis_mixer();
    mouse_Hide(); ispis_quit();
    mouse_Hide(); ispis_txspeed(TXSPEED, 0);
    mouse_Hide(); ispis_txtone(TXTONE, 0);
    mouse_Hide(); ispis_txunosa();
    mouse_Hide(); generate_texts();
    ispis_txtexta();
    mouse_Hide(); ispis_wavea();
    mouse_Hide(); ispis_ptt(2 * PTTActive);
}

// Callers pass pointers too, null counting as failure, and use them straight afterwards, so they
// depend on error_hapend not returning.
void fail_unless(bool ok, const char* what) {
    if (!ok) error_hapend(what);
}

}  // namespace

int main() {
    const char* m = con_mark();
    alsa_errors_install();
    // Has to precede allegro_init. Allegro otherwise takes strings as UTF-8, where a byte above
    // 127 is part of a longer character.
    set_uformat(U_ASCII);
    cpu_lax_timers_begin();  // for the background thread that allegro_init starts
    // The result is kept and tested later so that cpu_lax_timers_end runs after a failure as well.
    int no_graphics = allegro_init();
    cpu_lax_timers_end();
    if (no_graphics != 0) {
        std::printf("Cannot initialise the graphics library%s%s: KESTRA needs an X display (DISPLAY).\n",
                    *allegro_error ? ": " : "", allegro_error);
        return 1;
    }
    install_keyboard();
    install_timer();
    keys_install();
    cpu_init();
    signals_install();
    bus_open_log();
    // An empty string means no problem; any other text is the reason shown as the start-up ends.
    std::string unreadable = settings_problem();
    if (!unreadable.empty()) error_hapend(unreadable.c_str());

    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) {
        std::printf("Error initialising sound system\n%s\n", allegro_error);
        return 1;
    }
    // With autodetection a zero return does not prove that a device was found: Allegro may have
    // settled on its silent driver, DIGI_NONE.
    alsa_output_checked(digi_driver->id != DIGI_NONE);
    std::printf("%sSound Card initialized...\n", m);
    reset_run_state();

    txtext = (char*)std::malloc(TXTEXT_SIZE);
    fail_unless(txtext, "Cannot alocate memory for txtext !!\n");
    // Blanks fill all 640 bytes and no terminating zero is written, so the block is not yet a C
    // string.
    std::memset(txtext, ' ', TXTEXT_SIZE);

    // 1 means newly created and a negative value failure; anything else passes silently. Failure
    // is only reported, as the program can run without saving WAV files.
    int wav = dos_mkdir("WAV");
    if (wav == 1) std::printf("%sWAV directory created\n", m);
    if (wav < 0) std::fprintf(stderr, "Cannot create the WAV directory; WAV files cannot be saved.\n");

    ucitaj_ini();
    // reset_run_state has already called this once, but before kestra.ini was read; this second
    // call must stay after ucitaj_ini.
    status_reset();  // Decoder=1 has its say in the first status

    uint32_t largest = 0;
    dos_segment = lowmem_alloc(DOS_PARAGRAPHS, &largest);
    if (dos_segment < 0) {
        std::printf("Unable to allocate dos memory - max size is %lu\n", (unsigned long)largest);
        return 1;  // a start-up that failed
    }

    fail_unless(alociraj_buffere(), "Cannot allocate memory for main buffer...");
    // The return value above answers for the main buffer, so the loop stops short of MAIN_BUF and
    // tests the handlers of the short ones, 0 to 7.
    for (int k = 0; k < MAIN_BUF; k++) fail_unless(buf[k].handler, "Cannot allocate memory for short buffers...");
    std::printf("%sMemory allocated for main buffers.... : %lu bytes\n", m, (unsigned long)main_alloc);
    std::printf("%sMemory allocated for short buffers... : %lu * 8 bytes\n", m, (unsigned long)buf[0].duzina);

    tx_sinus = (unsigned char*)std::malloc(TX_SINUS_SIZE);
    fail_unless(tx_sinus, "Cannot allocate memory for TX_SINUS !\n");
    ocisti_buffere();
    std::printf("%sBuffers are clear...\n", m);
    print_summary();
    // Needs PERIOD from kestra.ini; period_switch makes the same call after each change of PERIOD.
    change_mainlenght();

    // Allegro returns the number of buttons, or -1 on failure, so 0 is accepted.
    fail_unless(install_mouse() >= 0, "Mouse driver not found...");

    capture_probe((unsigned)DSP_SPEED);
    alsa_mixer_open();
    sb_check_blaster();
    // A port that fails to open is reported on standard error and start-up goes on.
    if (PTTActive) {
        const char* failure = ptt_open();
        if (failure) std::fprintf(stderr, "%s\n", failure);
    }
    std::printf("\nThis is a BETA version.\n");
    std::printf("There are a lot of changes after version V0.51, compiler is changed !\n\n");
    std::printf("Press any key to start KESTRA %s...\n", version);
    // The prompt has no further output to push it out, so without the flush it could stay in the
    // buffer during the wait when stdout is not a terminal.
    std::fflush(stdout);
    text_key_wait();
    // The main loop, which makes this call in each pass, is not running yet.
    check_signals();

    // Takes effect at the next set_gfx_mode, so it must come first; 8 bits per pixel give the 256
    // colours that the palette fills.
    set_color_depth(8);
    int driver = FORCE_VESA ? GFX_XWINDOWS_FULLSCREEN : GFX_AUTODETECT_WINDOWED;
    if (set_gfx_mode(driver, 640, 480, 0, 0) != 0) {
        char message[160];
        std::snprintf(message, sizeof message, "Cannot set the 640 x 480 x 256 graphics mode: %s", allegro_error);
        error_hapend(message);
    }
    // The callback only sets an atomic flag, which loop_pass takes. A press during the rest of
    // start-up therefore waits for the first pass.
    set_close_button_callback(window_close_pressed);
    // Not set_palette: it waits for a vertical retrace, which a window has not, and the
    // library stands in for one with a wait (27 ms here) that start-up does not need.
    set_palette_range(paleta, 0, PAL_SIZE - 1, FALSE);
    datafile = load_datafile(data_path("font.dat").c_str());
    fail_unless(datafile, "Cannot load font.dat: the large font must be in the current directory "
                          "or in ../share/kestra beside the program's folder.");

    arrow_sprite = make_arrow();
    fail_unless(arrow_sprite, "Cannot allocate the mouse pointer bitmap.");
    set_mouse_sprite(arrow_sprite);
    // Makes pixel (1, 1) of the arrow the point that mouse_x and mouse_y report, and so the one
    // the click zones are tested with.
    set_mouse_sprite_focus(1, 1);
    position_mouse(320, 220);

    clear_to_color(screen, COL_BG);
    slika1 = create_bitmap(2, 74);
    slika2 = create_bitmap(2, 74);
    fail_unless(slika1 && slika2, "Cannot allocate the block marker bitmaps.");
    // create_bitmap leaves the pixels undefined, so both bitmaps get the background colour before
    // their first use.
    clear_to_color(slika1, COL_BG);
    clear_to_color(slika2, COL_BG);

    textprintf_ex(screen, font, TITLE_LINE.x1, TITLE_LINE.y1, COL_WHITE, -1, "KESTRA %s by VARGO (%s)", version, v_date);
    textout_ex(screen, font, "Date: 00. xxx 0000", DATE_LINE.x1, DATE_LINE.y1, COL_WHITE, -1);
    hline(screen, FOOT_LINE.x1, FOOT_LINE.y1, FOOT_LINE.x2, COL_WHITE);
    region_box(CLOCK_BOX);
    region_box(BUTTON_BOX);
    textout_ex(screen, font, "HSCW meteor scatter - 73 de VARGO", 285, 460, COL_WHITE, -1);
    draw_panels();

    mixer_save();
    postavi_mixer(1);
    set_limit(0);
    ispis_vremena(1);
    PTT(0);
    mouse_Show();
    // Keys typed during start-up would otherwise be read as commands by the first passes: a
    // waiting R would start a recording.
    clear_keybuf();

    // Returns once a pass ends with izlaz at 1, as after Alt+X.
    glavna_petlja();
    // The normal end takes the same route as a fatal error, with the farewell as its message.
    error_hapend(FAREWELL);
    return 0;
}
END_OF_MAIN()
