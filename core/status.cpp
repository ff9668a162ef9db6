#include "core/status.h"

#include <atomic>
#include <cstdint>

#include "core/config.h"

int work_status = WS_NO_FFT | WS_NO_DECODE;

namespace {

// Posted changes: bits to set in the high half, bits to clear in the low half, so
// that one atomic word carries both and a post is never half seen.
std::atomic<uint64_t> posted{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "ws_post runs inside the interrupt handler");

}  // namespace

void ws_post(int set, int clear) {
    uint64_t old = posted.load();
    uint64_t next;
    do {
        uint32_t s = (uint32_t)(old >> 32), c = (uint32_t)old;
        s = (s & ~(uint32_t)clear) | (uint32_t)set;
        c |= (uint32_t)clear;
        next = (uint64_t)s << 32 | c;
    } while (!posted.compare_exchange_weak(old, next));
}

int ws_apply(int status) {
    uint64_t p = posted.exchange(0);
    return (int)(((uint32_t)status & ~(uint32_t)p) | (uint32_t)(p >> 32));
}

int ws_now() { return work_status = ws_apply(work_status); }

// Decoder=1 leaves FFT and Dcode to their guards.
void status_reset() {
    posted = 0;
    work_status = DECODER ? 0 : WS_NO_FFT | WS_NO_DECODE;
}
