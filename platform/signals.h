// The ways out that do not pass through the program's own exits, and the stops.
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal that would end the program
// (SIGUSR1, SIGALRM, the real-time signals ...): the PTT lines are released at once, and
// the signal is noted, so that the program ends through its clean-up path at the next point
// where it can. SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP and SIGSYS: the handler
// releases the PTT lines and puts the system mixer back itself, then the signal ends the
// program as it would have. SIGTSTP, SIGTTIN and SIGTTOU: the lines are released at once,
// and the program stops once it has ended what runs. SIGPIPE is ignored. A lost X display
// and any exit, from any thread, release the lines too.
#pragma once

void signals_install();
int signal_caught();       // the ending signal's number, or 0
int stop_signal_caught();  // the stop signal's number, or 0
// A stop signal caught: the process stops by it now and goes on when continued.
void stop_for_signal();
