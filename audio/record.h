// Starting and ending recordings into the main buffer, and handing the card between
// the own driver (while recording) and the library's sound system (otherwise).
#pragma once

int record(int status);  // status with 0x001 set; returns the new work_status
int stop(int status);    // returns the new work_status
void stop_recording();
// Runs the end-of-recording steps the interrupt handler has flagged (main loop, tick).
void finish_recording();
