/*
 * Holds the single definitions of the labels that several drawing routines share.
 */
#include "screen/layout.h"

const char* const PERIOD_LABELS[3] = {"  Period: OFF", "Period: 1.0 min", "Period: 2.5 min"};
const char* const MAIN_BUFFER_LABEL = "Main buffer";
const char* const QUIT_LABEL = "QUIT";
const char* const MIXER_LABEL = "MIXER";
