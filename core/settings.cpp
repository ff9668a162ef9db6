/*
 * Defines the shared settings globals, which all hold zero until other code assigns them.
 */
#include "core/settings.h"

long DSP_SPEED;
int FORCE_VESA;
long GUSTOCA;
long SPACEDELAY;
long TXSPEED;
long TXTONE;
long PERIOD;
int AUTORECORD;
int LOOPRECORDING;
int PLAYBUF;
int RECORD_SOURCE;
int MASTER_VOLUME;
int MASTER_CHANNEL;
int WAVE_VOLUME;
int WAVE_CHANNEL;
int LINEIN_VOLUME;
int LINEIN_CHANNEL;
int FPU;
int TXPort;
long TXDelay;
long PTTActive;
long TxPeriod;
// While this is 0, status_reset() sets WS_NO_FFT and WS_NO_DECODE.
long DECODER = 0;
long PINGFINDER = 0;
