// The six messages built from the templates and the call-sign fields, and their panels.
#pragma once

extern char toradio[10];  // the other station's call, 8 characters
extern char rst[10];      // the report, 8 characters

void generate_texts();
void ispis_txunosa();
void ispis_txtexta();
void change_mycall();
void change_toradio();
void change_report();
void edit_txtext(int row);
