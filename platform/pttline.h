// The Linux ends of the PTT ports: a tty whose DTR and RTS follow a COM port's modem
// control register, a ppdev parallel port whose data lines follow an LPT data register,
// a radio keyed by CAT (platform/cat), or a log file of line changes. Chosen by
// KESTRA_COM1..4 (a tty may be followed by line
// choices: ",rts", ",dtr", ",-rts" ...) and KESTRA_LPT1..2.
#pragma once
#include <cstdint>

const int PTT_LINES = 6;  // slots: 0..3 COM1..COM4, 4..5 LPT1..LPT2

// Opens the slot's sink once (a failed one again on the next call) and releases its
// lines at once. nullptr when it works, else the failure in words.
const char* pttline_open(int slot);
// Drives the lines of an open sink: bit 0 DTR and bit 1 RTS of a COM slot, the eight
// data lines of an LPT slot. Nothing happens when they are as last driven. A CAT radio's
// release is sent at once but answered on a thread of its own (Hamlib waits about 100 ms
// for rigctld's answer); the next command to that radio, a close and the exit wait for it.
void pttline_set(int slot, uint8_t lines);
void pttline_settle();  // waits for the CAT releases on their way
// -1 when no sink is open (a transmitter with no PTT line keys itself by its VOX), else
// 1 when the lines of an open sink are keyed as last driven, 0 when none is. For the
// program thread, which drives them.
int pttline_keyed();
// Releases every open sink with the one system call each needs. Async-signal-safe:
// the crash handlers call it.
void pttline_release_all();
// Closes every sink (tests).
void pttline_close_all();
