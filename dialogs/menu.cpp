#include "dialogs/menu.h"

// Not built yet: the buffer menu and its dialogs.
void otvori_menu(int, int) {}
