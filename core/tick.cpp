#include "core/tick.h"

char STARTPERIOD[4] = "000";
char date1[14] = "00. xxx 0000";
char date2[14] = "00. xxx 0000";
char time1[10] = "00:00:00";
char time2[10] = "--.--.--";
int oldposition = 0;

// Not built yet: the clock and the period boundaries.
void kuca(int) {}
void ispis_vremena(int) {}
