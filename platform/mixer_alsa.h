// Where the SB Pro mixer's levels go on Linux: the ALSA mixer that KESTRA_MIXER names
// ("default" when unset, "none" = the register file only). Master, voice, line, CD and
// microphone volumes and the input select reach the matching simple controls that the
// card has; missing ones are skipped. Called by the card with the bus held. The
// controls' own values at the moment the mixer is opened come back when the process
// ends, whatever the card's registers hold then.
#pragma once
#include <cstdint>

void alsa_mixer_apply(uint8_t reg, uint8_t value);
void alsa_mixer_apply_all(const uint8_t* registers);  // all 256 registers, after a reset
// Opens the mixer now, at start-up, so that one that cannot be opened is named before
// the key prompt; the other calls open it when it is first needed otherwise.
void alsa_mixer_open();
// Puts back the controls' values found at open (once; also run at exit by itself).
void alsa_mixer_restore();
