// The periodic tick: screenshot, clock, period boundaries and what starts or ends there,
// the stream refills and the position read-outs. Run by every loop that waits, so that
// recording, playback, transmission and the clock go on under every dialog: that it is
// called from every module is the design, not a tangle to be cut.
#pragma once
#include <cstdint>
#include <ctime>

extern char STARTPERIOD[4];        // minute-units and second digits when the activity began
extern char date1[14], date2[14];  // "dd. Mmm yyyy" as read / as last drawn
extern char time1[10], time2[10];  // "hh:mm:ss" as read / as last drawn
extern int oldplaypointer;         // screen x of the play bar's right end as last drawn, 0 = none
extern int oldrecpointer;          // the same for the record bar
extern int32_t oldposition;        // recording position at the last waveform update, samples
extern std::time_t fixed_clock;    // tests: the time the clock shows; 0 = the local wall clock
extern bool record_request;        // a boundary asks for a recording; the main loop starts it

void kuca(int maska);          // bit 1 main screen visible, bit 2 waveform covered
void ispis_vremena(int flag);  // reads the clock, redraws the date and (flag != 0) the digits
void set_startperiod();        // the period reference becomes the clock's digits now
void tick_reset();             // clock texts, period reference, bar positions and request as at start-up
// The main loop begins: the period reference becomes "000" and ticks take period
// boundaries from now on. Start-up's own ticks (those of the first full redraw) take
// none, so that no boundary acts, or asks for a recording, before the loop runs.
void start_periods();
// How long a loop may sleep before its next pass is due, ns: the earliest of the input
// interval (10 ms: the library reads the X server's input every 10 ms as well), the next
// change of the clock's second (period boundaries fall on one) and, while a stream plays,
// half a stream buffer, so that every buffer the library frees is refilled with at least
// half a buffer's time to spare. An interrupt (a recorded block) ends a sleep at once.
long idle_ns();
// One loop pass's sleep: idle_ns(), or less when an interrupt or a signal comes first.
// The main loop and every loop that waits call it once a pass.
void idle();
// Waits `ms` milliseconds with the tick (kuca(maska)) running, as every waiting loop must.
void wait_ticking(int ms, int maska);
// Waits `ms` milliseconds keeping the audio streams that exist fed, and does nothing else:
// no clock, no period boundary, no drawing, so it is safe inside any handler. Every
// fixed wait that may last longer than one stream buffer (PLAYBUF samples, 5.8 ms at
// the least) uses it instead of rest(); otherwise the sound library plays the stream's
// old buffers again: a stutter in the playback, a repeated stretch of Morse on the air.
void rest_fed(int ms);
