// The six transmit messages, built from six templates and three call-sign fields, their
// hand editing, and the two panels that show them: the call-sign panel at the lower left
// and the message panel at the lower right.
#pragma once

extern char MYCALL[10];   // own call sign: 8 characters blank-padded, zero at index 8
extern char toradio[10];  // the other station's call, same layout
extern char rst[10];      // the report, same layout
extern char TX1[42], TX2[42], TX3[42], TX4[42], TX5[42], TX6[42];  // templates, 35 characters at most

// Expands template `TTX1` into the 80-character line at `Ttxtext`: "%M", "%T" and "%R"
// (either case) become the trimmed fields `Tt1`, `Tt2`, `Tt3`, any other "%x" nothing.
// Ends the text with "<" and blanks up to position 44.
void gentext(char* Ttxtext, const char* TTX1, const char* Tt1, const char* Tt2, const char* Tt3);
// Rebuilds all six lines from the templates (hand edits are lost) and redraws both panels.
void generate_texts();
// Edit one field with the line editor, then rebuild the messages.
void change_mycall();
void change_toradio();
void change_report();
// Edits message line `txnr` (0..5) by hand and places its end marker.
void edit_txtext(int txnr);
// Where line `txnr` (0..5) ends, the characters keyed before it: its last "<" among
// positions 1..39, else its first one in 40..45, where a longer line's marker stands;
// 0 when it has none.
int end_marker(int txnr);
void messages_reset();  // To Radio and the report as at start-up
void ispis_txunosa();  // the call-sign panel
void ispis_txtexta();  // the message panel
