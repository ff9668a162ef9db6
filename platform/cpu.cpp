#include "platform/cpu.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/pic.h"

namespace {

const uint32_t LOWMEM_SIZE = 0x100000;  // 1 MB address space
const uint32_t LOWMEM_FIRST = 0x10000;  // what DOS and the program itself would occupy
const uint32_t LOWMEM_DEFAULT_KB = 600;
const uint32_t LOWMEM_MAX_KB = (LOWMEM_SIZE - LOWMEM_FIRST) / 1024;  // 960
const int IRQ_SIGNAL_OFFSET = 1;        // SIGRTMIN + 1: glibc keeps none of it
const unsigned long LAX_SLACK_NS = 15000000;  // 15 ms: the background thread's work every 16 ms

unsigned long exact_slack_ns = 0;  // the program thread's own slack, kept while lax

struct cpu_state {
    pthread_t program_thread;
    std::atomic<bool> started{false};
    std::atomic<int> interrupt_flag{1};  // IF
    std::atomic<bool> intr{false};       // the PIC's INTR line, latched until acknowledged
    std::atomic<uint64_t> pending[4];    // raised by cpu_raise, not yet delivered, by vector
    std::atomic<irq_handler> vectors[256];
    unsigned char memory[LOWMEM_SIZE];
    std::mutex mem_lock;
    std::map<uint32_t, uint32_t> blocks;  // segment -> paragraphs, of the blocks handed out
};
cpu_state cpu;

// Port accesses (and the delivery's own bookkeeping) in progress on this thread.
thread_local int port_depth = 0;

int irq_signal() { return SIGRTMIN + IRQ_SIGNAL_OFFSET; }

bool on_program_thread() { return !cpu.started.load() || pthread_equal(pthread_self(), cpu.program_thread); }

bool anything_pending() {
    if (cpu.intr.load()) return true;
    for (const auto& w : cpu.pending)
        if (w.load()) return true;
    return false;
}

int take_raised() {
    for (int w = 0; w < 4; w++) {
        uint64_t bits = cpu.pending[w].load();
        while (bits) {
            int b = __builtin_ctzll(bits);
            if (cpu.pending[w].fetch_and(~(1ull << b)) & (1ull << b)) return w * 64 + b;
            bits &= ~(1ull << b);
        }
    }
    return -1;
}

// Runs the handler of every pending interrupt, each with interrupts off as an interrupt
// gate leaves them, and sets the flag again afterwards as IRET does. Only on the program
// thread, never inside a port access; a signal that arrives while the next vector is
// being chosen finds port_depth raised and leaves the work to this loop.
void deliver() {
    if (!on_program_thread()) return;
    while (cpu.interrupt_flag.load() && port_depth == 0 && anything_pending()) {
        port_depth++;
        int vector = take_raised();
        bool from_pic = false;
        if (vector < 0 && cpu.intr.exchange(false)) {
            vector = pic_acknowledge();
            from_pic = true;
        }
        port_depth--;
        if (vector < 0) continue;
        irq_handler h = cpu.vectors[vector].load();
        cpu.interrupt_flag.store(0);
        if (h)
            h();
        else if (from_pic)
            pic_default_handler(vector);
        cpu.interrupt_flag.store(1);
    }
}

void on_signal(int) {
    int saved = errno;
    deliver();
    errno = saved;
}

void kick() {
    if (on_program_thread())
        deliver();
    else
        pthread_kill(cpu.program_thread, irq_signal());
}

}  // namespace

void cpu_init() {
    if (cpu.started) return;
    cpu.program_thread = pthread_self();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(irq_signal(), &sa, nullptr);
    cpu.started = true;
}

void irq_off() { cpu.interrupt_flag.store(0); }

void irq_on() {
    cpu.interrupt_flag.store(1);
    deliver();
}

bool irq_enabled() { return cpu.interrupt_flag.load() != 0; }

irq_handler irq_install(int vector, irq_handler h) {
    return cpu.vectors[vector & 0xFF].exchange(h);
}

void irq_remove(int vector, irq_handler previous) {
    cpu.vectors[vector & 0xFF].store(previous);
}

void cpu_raise(int vector) {
    vector &= 0xFF;
    cpu.pending[vector / 64].fetch_or(1ull << (vector % 64));
    kick();
}

void cpu_intr() {
    cpu.intr.store(true);
    kick();
}

void cpu_idle(long ns) {
    if (ns <= 0) return;
    struct timespec t = {ns / 1000000000, ns % 1000000000};
    nanosleep(&t, nullptr);
}

void cpu_lax_timers_begin() {
    exact_slack_ns = (unsigned long)prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, LAX_SLACK_NS, 0, 0, 0);
}

void cpu_lax_timers_end() {
    if (exact_slack_ns) prctl(PR_SET_TIMERSLACK, exact_slack_ns, 0, 0, 0);
}

void cpu_port_enter() { port_depth++; }

void cpu_port_leave() {
    if (--port_depth == 0) deliver();
}

namespace {

// KESTRA_LOWMEM_KB, the default when unset; false when it is not a number 0..960.
bool lowmem_setting(uint32_t& free_kb) {
    free_kb = LOWMEM_DEFAULT_KB;
    const char* env = std::getenv("KESTRA_LOWMEM_KB");
    if (!env) return true;
    char* end;
    unsigned long v = std::strtoul(env, &end, 10);
    if (!std::isdigit((unsigned char)*env) || *end || v > LOWMEM_MAX_KB) return false;
    free_kb = (uint32_t)v;
    return true;
}

}  // namespace

// First fit over the free memory from LOWMEM_FIRST up to the KESTRA_LOWMEM_KB limit.
long lowmem_alloc(uint32_t paragraphs, uint32_t* largest) {
    std::lock_guard<std::mutex> g(cpu.mem_lock);
    uint32_t free_kb;
    lowmem_setting(free_kb);  // an unreadable value stops start-up before this; else the default
    uint32_t first = LOWMEM_FIRST / 16;
    uint32_t end = first + free_kb * 64;
    if (end > LOWMEM_SIZE / 16) end = LOWMEM_SIZE / 16;
    uint32_t best = 0, at = first;
    for (auto it = cpu.blocks.begin();; ++it) {
        uint32_t next = it == cpu.blocks.end() ? end : it->first;
        uint32_t room = next > at ? next - at : 0;
        if (paragraphs && room >= paragraphs) {
            cpu.blocks[at] = paragraphs;
            std::memset(cpu.memory + at * 16, 0, paragraphs * 16);
            return at;
        }
        if (room > best) best = room;
        if (it == cpu.blocks.end()) break;
        at = it->first + it->second;
    }
    if (largest) *largest = best;
    return -1;
}

bool lowmem_setting_readable() {
    uint32_t free_kb;
    return lowmem_setting(free_kb);
}

void lowmem_free(long segment) {
    std::lock_guard<std::mutex> g(cpu.mem_lock);
    cpu.blocks.erase((uint32_t)segment);
}

void lowmem_read(uint32_t phys, void* dst, uint32_t count) {
    if (phys >= LOWMEM_SIZE) return;
    if (count > LOWMEM_SIZE - phys) count = LOWMEM_SIZE - phys;
    std::memcpy(dst, cpu.memory + phys, count);
}

void lowmem_write(uint32_t phys, const void* src, uint32_t count) {
    if (phys >= LOWMEM_SIZE) return;
    if (count > LOWMEM_SIZE - phys) count = LOWMEM_SIZE - phys;
    std::memcpy(cpu.memory + phys, src, count);
}
