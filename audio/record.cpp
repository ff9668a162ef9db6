#include "audio/record.h"

// Not built yet: recording control comes with the driver.
int record(int status) { return status & ~0x001; }
int stop(int status) { return status & ~0x002; }
void stop_recording() {}
void finish_recording() {}
