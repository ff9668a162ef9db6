// The one way out of the program and the QUIT button with its confirmation prompt.
// Every failure anywhere ends through error_hapend, so that the clean-up (PTT released,
// card and mixer restored, text mode) runs in one fixed order: called from everywhere
// by design.
#pragma once

extern int izlaz;  // 1 = leave the main loop at the end of this pass
extern long dos_segment;  // the conventional-memory block of the recording driver, -1 = none

extern const char* const FAREWELL;  // the normal exit's text, "73 de VARGO" and contacts

// Clean-up in its fixed order, then the message in text mode. Returns only for a
// message beginning "73 de VARGO"; otherwise ends the program with status 1.
void error_hapend(const char* message);
void quit();        // the QUIT prompt; sets izlaz on "y"
void ispis_quit();  // the QUIT button, released
// A signal that ends the program seen (SIGINT, SIGTERM ...): ends through error_hapend with
// a message, status 1.
void check_signals();
