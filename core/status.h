// work_status, the bit set of what is running, and the one way the interrupt handler
// changes it: the handler posts, the program applies. Audio, screen and transmit
// include this rather than the main loop.
#pragma once

// work_status bits
enum {
    WS_RECORDING = 0x001,
    WS_ENDED = 0x002,
    WS_PLAYING = 0x004,
    WS_FFT = 0x008,
    WS_DECODING = 0x010,
    WS_PICKPLAY = 0x020,
    WS_NO_FFT = 0x040,
    WS_NO_DECODE = 0x080,
    WS_TRANSMITTING = 0x100,
};

// Masks the status is ANDed with. Every one keeps only the nine bits above (0x200 up
// is cleared), and each clears what its name says.
enum {
    WS_ALL = 0x1FF,
    WS_NOT_RECORDING = WS_ALL & ~WS_RECORDING,                                 // 0x1FE
    WS_NOT_ENDED = WS_ALL & ~WS_ENDED,                                         // 0x1FD
    WS_NOT_RECEIVING = WS_ALL & ~(WS_RECORDING | WS_PLAYING | WS_PICKPLAY),    // 0x1DA
    WS_NOT_ACTIVE = WS_NOT_RECEIVING & ~WS_TRANSMITTING,                       // 0x0DA
    WS_NOT_SOUNDING = WS_ALL & ~(WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING),  // 0x0DB
};

// FFT and Dcode cannot start (and their labels are grey) while any of these is set.
enum {
    WS_FFT_BUSY = WS_RECORDING | WS_PLAYING | WS_DECODING | WS_PICKPLAY | WS_NO_FFT,    // 0x75
    WS_DECODE_BUSY = WS_RECORDING | WS_PLAYING | WS_FFT | WS_PICKPLAY | WS_NO_DECODE,  // 0xAD
};

extern int work_status;  // what is running, WS_* bits

// From the interrupt handler: bits to set and to clear in work_status. The program
// thread applies them after its own read-modify-write, so neither change is lost.
// Posts compose in order: a later post's bits win over an earlier one's.
void ws_post(int set, int clear);
int ws_apply(int status);  // status with the posted changes applied; clears the posts
// work_status with the posts taken in: the read of every read-modify-write, whose
// store goes through ws_apply again for posts made meanwhile.
int ws_now();
void status_reset();  // nothing running, no posts: the state at start-up
