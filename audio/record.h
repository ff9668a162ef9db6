// Starting and ending recordings into the main buffer, and handing the card between
// the own driver (while recording) and the library's sound system (otherwise).
#pragma once

int record(int status);  // status with 0x001 set; returns the new work_status
int stop(int status);    // returns the new work_status
void stop_recording();
// From the driver's interrupt handler when the main buffer is full: posts the status
// change and flags the remaining end-of-recording steps.
void recording_ended();
// Runs the end-of-recording steps the handler has flagged, in their order (main loop
// pass, tick, and every procedure here before it touches the card).
void finish_recording();
