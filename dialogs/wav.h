// WAV files of the short buffers and their loudness: one dialog that asks for a file
// name or a percentage, then loads, saves or changes the volume with a progress bar.
// Files are 8-bit mono PCM RIFF/WAVE in the folder "WAV", named by up to 8 characters.
#pragma once
#include <cstdio>

enum { IZBOR_LOAD = 1, IZBOR_SAVE = 2, IZBOR_VOLUME = 4 };

// Runs the dialog on short buffer buffer_number (0..7) and the operation izbor.
// The callers redraw the waveform afterwards.
void load_save(int buffer_number, int izbor);
// The entry field with `text` and the cursor after it.
void ispis_unos(const char* text);
// Saves short buffer k as the WAV file `path` at DSP_SPEED, drawing the progress bar in
// the dialog's box; an old file is replaced only when the new one is whole. False when
// it could not be written (the old file then stays as it was).
bool wav_save(const char* path, int k);
// Loads an open WAV file into short buffer k at DSP_SPEED, drawing the progress bar in
// the dialog's box. nullptr when loaded; otherwise the first line of the message, to go
// above "error !!": "Not mono", "Not 8bit" or "Format" for a refused file (the buffer
// unchanged), "Read" when a read error cut the samples short (what was read is kept).
const char* wav_load(FILE* f, int k);
