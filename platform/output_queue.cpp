#include "platform/output_queue.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>

namespace {

// The device the library writes to; when (CLOCK_MONOTONIC seconds) its queue, as of the
// last write, runs dry; and when (CLOCK_REALTIME) the first frame of the last write into
// an empty queue leaves.
std::atomic<snd_pcm_t*> writer{nullptr};
std::atomic<double> queue_end{0.0};
std::atomic<double> restart_leaves{0.0};

double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double monotonic_now() { return seconds(CLOCK_MONOTONIC); }

template <typename F>
F real(const char* name) {
    return (F)dlsym(RTLD_NEXT, name);
}

}  // namespace

double output_queued() {
    double left = queue_end - monotonic_now();
    return left > 0 ? left : 0;
}

double output_restarted() { return restart_leaves; }

// Runs on the library's mixing thread, which alone writes to its device.
extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    using writei = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    static const writei write_frames = real<writei>("snd_pcm_writei");
    static snd_pcm_t* rate_of = nullptr;  // the device whose rate is known
    static unsigned rate = 0;             // Hz
    bool empty = pcm != writer || queue_end <= monotonic_now();
    snd_pcm_sframes_t written = write_frames(pcm, buffer, size);
    if (pcm != rate_of) {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        rate_of = pcm;
        if (snd_pcm_hw_params_current(pcm, hw) != 0 || snd_pcm_hw_params_get_rate(hw, &rate, nullptr) != 0) rate = 0;
    }
    snd_pcm_sframes_t delay = 0;
    if (written > 0 && rate > 0 && snd_pcm_delay(pcm, &delay) == 0) {
        writer = pcm;
        queue_end = monotonic_now() + (double)delay / rate;
        if (empty) restart_leaves = seconds(CLOCK_REALTIME) + (delay > written ? (double)(delay - written) / rate : 0.0);
    }
    return written;
}

// A closed device's queue is gone with it.
extern "C" int snd_pcm_close(snd_pcm_t* pcm) {
    using closer = int (*)(snd_pcm_t*);
    static const closer close_pcm = real<closer>("snd_pcm_close");
    if (pcm && pcm == writer) {
        writer = nullptr;
        queue_end = 0.0;
    }
    return close_pcm(pcm);
}
