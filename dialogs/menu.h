// The short buffers' pop-up menu (Load, Save, Clear, Volume) and the line editor.
#pragma once

void otvori_menu(int k, int what);  // what: 1 = Load, 2 = Save
