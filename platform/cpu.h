// The processor of the emulated PC: the interrupt flag, interrupt delivery to the
// program thread, and the 1 MB of conventional memory that DMA reaches.
// An interrupt preempts the program thread as on a single-CPU PC: device threads
// raise it as a signal to that thread; irq_off() ... irq_on() excludes it like CLI/STI.
#pragma once
#include <cstdint>

typedef void (*irq_handler)();

void cpu_init();  // on the program thread, before any interrupt can arrive

void irq_off();  // CLI
void irq_on();   // STI: interrupts raised meanwhile are delivered now
bool irq_enabled();

// Installs a handler on an interrupt vector (0..255) and returns the one it replaces.
irq_handler irq_install(int vector, irq_handler h);
void irq_remove(int vector, irq_handler previous);
// Raises an interrupt on a vector, from any thread; delivered when interrupts are on.
void cpu_raise(int vector);
// The interrupt controller's INTR line went up (any thread): when interrupts are on,
// the processor acknowledges it (pic_acknowledge) and runs that vector's handler.
void cpu_intr();

// Gives the processor away for at most ns nanoseconds; an interrupt or any other signal
// delivered meanwhile ends the wait early.
void cpu_idle(long ns);

// The graphics library's background thread sleeps 1 ms at a time to see whether its
// 10 ms of X input and sound mixing are due, a thousand wake-ups a second that no
// setting of the library changes. A thread inherits the timer slack of the thread that
// starts it: started between these two calls, it lets the kernel end those sleeps up to
// 15 ms late, together with other wake-ups, and does its work at nearly every wake-up:
// the X input is read and the sound mixed every 16 ms, still once for each frame of a
// 60 Hz screen, and the sound output's 93 ms of buffer stays well ahead of the card.
void cpu_lax_timers_begin();  // threads started from now on may wake a few ms late
void cpu_lax_timers_end();    // the calling thread's own waits are exact again

// Port accesses bracket themselves with these, so that a handler never runs inside one.
void cpu_port_enter();
void cpu_port_leave();

// Conventional memory below 1 MB, allocated in paragraphs of 16 bytes.
// lowmem_alloc returns the segment, or -1 and the largest free block in paragraphs.
long lowmem_alloc(uint32_t paragraphs, uint32_t* largest);
void lowmem_free(long segment);
// Start-up: false when KESTRA_LOWMEM_KB is set to something other than 0..960.
bool lowmem_setting_readable();
void lowmem_read(uint32_t phys, void* dst, uint32_t count);
void lowmem_write(uint32_t phys, const void* src, uint32_t count);
