// The Morse patterns that the keyer sends and the decoder reads, by the character code's
// low six bits. "1" is a unit of tone, " " a unit of silence; elements are one unit apart
// and every pattern ends with the three-unit gap; "]" has the empty pattern.
#pragma once

extern const char* const MORSE[64];
