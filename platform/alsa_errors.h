// ALSA's own error lines. On a machine without a sound card every device the program
// or the sound library opens makes ALSA print a cascade of "cannot find card" lines;
// they are folded into one line that says what is missing. KESTRA_VERBOSE set (and not
// "0") keeps every line as ALSA prints it.
#pragma once

// Installs the handler (or, verbose, ALSA's own); call before anything opens ALSA.
void alsa_errors_install();
