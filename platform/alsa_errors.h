// ALSA's own error lines. On a machine without a sound card every device the program
// or the sound library opens makes ALSA print a cascade of "cannot find card" lines;
// they are folded into one line that says what is missing, and only when the sound
// output found no device: a card missing behind a device that works (a control that
// names card 0 beside a sound server's output) is no reason to say that nothing plays.
// KESTRA_VERBOSE set (and not "0") keeps every line as ALSA prints it.
#pragma once

// Installs the handler (or, verbose, ALSA's own); call before anything opens ALSA.
void alsa_errors_install();
// After the sound output was installed, `opened` false when it found no device: says
// once, when a missing card is why, that ALSA finds no sound card.
void alsa_output_checked(bool opened);
