// The help line at the bottom of the screen: what the control under the pointer does,
// written only when the pointer enters another help zone. Status messages share it.
#pragma once
#include "screen/layout.h"

extern int level;     // help zone under the pointer, 0 = none
extern int oldlevel;  // help zone whose text is on the line

void helper();  // finds the zone under the pointer; writes its text when it changed
void saraj();   // writes the text of zone `level`
void helper_reset();  // no zone under the pointer, none written
const region* help_zone(int i);  // the rectangle of help zone i in test order; nullptr past the last
