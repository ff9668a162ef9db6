// The reader and writer of kestra.ini: the 31 keys, read once at start-up in a fixed
// order, each mandatory and range-checked, through the two readers of the file, and the
// optional keys after them, into the globals of core/settings. The call sign and the six
// templates it reads are the messages' (transmit/messages.h).
#pragma once
#include <cstdio>
#include <string>

#include "core/settings.h"

// Returns the number after the key ("SampleRate="), or -1 when there is none.
// Ends the program when the file or the key is missing.
long parametar(const char* key);
// Reads and checks all 31 keys in their order, then the optional ones; the first wrong
// one ends the program.
void ucitaj_ini();
// The rule both the readers and the writer find a key's line by: the first piece of at
// most 79 characters (up to and including a line break) that begins with `key`, case
// ignored. Copies the piece into `piece` (80 bytes) and returns its offset, or -1.
long find_key(FILE* f, const char* key, char* piece);
// The number in the first 10 characters after a key's "=": blanks and tabs, then a sign
// and digits, 9 characters at most; -1 when no digit is there.
long read_number(const char* value);
// Writes one value after its key into the text of kestra.ini; false when no line has it.
bool change(const char* key, int value, std::string& text);
// The six mixer levels into the text, in SAVE's order; returns the first key that has no
// line (the text is then to be thrown away), or nullptr.
const char* change_levels(std::string& text);
// SAVE's writer: the six mixer levels into kestra.ini, which is replaced whole or not at
// all. Returns "" when written, else a short text for the mixer window; the full reason
// goes to standard error.
std::string save_levels();
// Prints the message after three empty lines and ends with status 1, without clean-up.
[[noreturn]] void error(const char* message);
