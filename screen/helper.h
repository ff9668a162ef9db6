// The help line at the bottom of the screen: what the control under the pointer does.
#pragma once

void helper();
