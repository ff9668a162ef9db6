// The settings of kestra.ini as the program reads them: one global each, kept apart from
// the reader (core/config) so that the modules that only use them, such as the keyer and
// the playback fill, build and link without the screen.
#pragma once

extern long DSP_SPEED;       // sample rate, Hz (4000..44100)
extern int FORCE_VESA;       // 1 = full-screen driver, 0 = library's choice
extern long GUSTOCA;         // samples plotted across the waveform view
extern long SPACEDELAY;      // ms by which the SPACE mark is set back
extern long TXSPEED;         // transmit speed, letters per minute
extern long TXTONE;          // transmit tone, Hz
extern long PERIOD;          // 0 off, 1 = 1.0-minute, 2 = 2.5-minute periods
extern int AUTORECORD;       // 0 off, else on
extern int LOOPRECORDING;    // 1 = restart a full recording when no period is set
extern int PLAYBUF;          // samples per DMA block and per stream buffer
extern int RECORD_SOURCE;    // 0 microphone, 1 line input
extern int MASTER_VOLUME;    // 0..15
extern int MASTER_CHANNEL;   // bit 0 left, bit 1 right
extern int WAVE_VOLUME;      // 0..15
extern int WAVE_CHANNEL;     // bit 0 left, bit 1 right
extern int LINEIN_VOLUME;    // 0..15
extern int LINEIN_CHANNEL;   // bit 0 left, bit 1 right
extern int FPU;              // 1 = compute every tone sample, 0 = sine table
extern int TXPort;           // 0 none, 1..4 COM1..COM4, 5 LPT1, 6 LPT2
extern long TXDelay;         // ms from PTT on to the first tone
extern long PTTActive;       // 1 = drive the PTT port
extern long TxPeriod;        // optional: 0 as the periods run; 1/2 = transmit in the first/second period of each pair
extern long DECODER;         // optional Decoder=: 1 = FFT, Dcode and Dcode spd. work, 0 = greyed
extern long PINGFINDER;      // optional PingFinder=: 1 = keys n/b, the ping read-out and count (Decoder=1 too), 0 = none
