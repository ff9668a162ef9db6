#include "transmit/messages.h"

char toradio[10] = "N0CALL  ";
char rst[10] = "27      ";

// Not built yet: the messages and call-sign fields.
void generate_texts() {}
void ispis_txunosa() {}
void ispis_txtexta() {}
void change_mycall() {}
void change_toradio() {}
void change_report() {}
void edit_txtext(int) {}
