#include "platform/keys.h"

#include <allegro.h>

// Placeholder until the translation table lands.
int key_translate(int, int) { return 0; }
void keys_install() {}
void key_queue(int code) { simulate_keypress(code); }
void text_key_wait() {}
