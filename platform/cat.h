// PTT through a radio's CAT interface, with Hamlib: "hamlib:MODEL:DEVICE[:SPEED]" drives
// the rig model on its serial device, "rigctld:[HOST:]PORT" a running rigctld through
// Hamlib's network model (loopback when no host is given).
#pragma once

struct s_rig;  // Hamlib's RIG

struct cat_link {
    s_rig* rig = nullptr;  // nullptr while not open
    int socket = -1;       // rigctld's connection, for the crash handlers; -1 on a direct port
    int port = 0;          // rigctld's TCP port
};

// True when `value` is one of the two CAT forms rather than a device.
bool cat_named(const char* value);
// Opens the link that `value` names and releases PTT; nullptr when it works, else the
// failure in words (valid until the next call).
const char* cat_open(const char* value, cat_link* link);
// Keys (true) or releases the radio and waits for its answer; nullptr when it took the
// command, else the failure in words. Then finds rigctld's connection again should Hamlib
// have made a new one.
const char* cat_ptt(cat_link* link, bool keyed);
// Releases a rigctld's PTT with one write on its connection. Async-signal-safe.
void cat_release_now(int socket);
// Closes the link, PTT as it is.
void cat_close(cat_link* link);
