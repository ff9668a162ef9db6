// The periodic tick: screenshot, clock, period boundaries and what starts or ends there,
// the stream refills and the position read-outs. Run by every loop that waits.
#pragma once

extern char STARTPERIOD[4];  // minute-units and second digits when the activity began
extern char date1[14], date2[14], time1[10], time2[10];
extern int oldposition;  // recording position at the last waveform update, samples

void kuca(int maska);  // bit 1 main screen visible, bit 2 waveform covered
void ispis_vremena(int flag);
