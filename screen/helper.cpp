#include "screen/helper.h"

// Not built yet: the help line.
void helper() {}
