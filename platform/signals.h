// SIGINT, SIGTERM, SIGHUP and SIGQUIT: noted, so that the program ends through its clean-up
// path (which releases the PTT line) at the next point where it can.
#pragma once

void signals_install();
int signal_caught();  // the signal number, or 0
