// SIGINT, SIGTERM, SIGHUP and SIGQUIT: noted, so that the program ends through its clean-up
// path (which releases the PTT line) at the next point where it can. SIGSEGV, SIGBUS,
// SIGFPE, SIGABRT and SIGILL: the handler releases the PTT lines and puts the system
// mixer back itself, then the signal ends the program as it would have.
#pragma once

void signals_install();
int signal_caught();  // the signal number, or 0
