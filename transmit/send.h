// Starting and stopping transmissions (message, tune, the automatic message TXNEXT), the
// TX speed and tone controls, the PTT switch, and the SEND column, STOP and TUN buttons
// that the message panel shows.
#pragma once
#include <cstdint>

void send(int txnr);  // 0..5 message txnr + 1, 6 the tune, -1..-6 toggle the automatic message
void stopsend();      // ends any transmission; PTT goes 100 ms after the audio
void stop_tx_stream();  // stops and forgets the transmit stream if it exists
// The TX delay as leading silence, samples: the stream's two first buffers already
// play silence; negative when they alone outlast TXDelay.
int32_t tx_pause();
long txspeed_left(long txspeed);
long txspeed_right(long txspeed);
long txspeed_somewhere();
long txtone_left(long txtone);
long txtone_right(long txtone);
long txtone_somewhere();
// pressed: 0 idle, 1 "<" held, 2 ">" held, 4 knob dragged.
void ispis_txspeed(long speed, int pressed);
void ispis_txtone(long tone, int pressed);
void ispis_ptt(int status);       // bit 0 pressed look, bit 1 PTT on
long ptt_switch(long pttactive);  // the PTT button: the new PTTActive
// The six SEND buttons by their looks (plain, auto, TX, TX+auto from TX and TXNEXT);
// pressed != 0 draws the auto and TX looks pressed, as the message panel does.
void ispis_sendcol(int pressed);
void ispis_stop(int pressed);  // the transmit STOP button
void ispis_tun();              // TUN, pressed while the tune is sent
