// What this machine gives a fill that only stores or only copies: memset and memcpy of
// one stream buffer, in ns a sample, measured once per run so that every fill can be
// printed beside them and as a multiple of memcpy. All of it in the thread's processor
// time, so that on a shared machine the time another program had the core does not count.
#pragma once
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

namespace memory_limit {

// The calling thread's processor time, ns.
inline double cpu_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

struct figures {
    double memset_ns, memcpy_ns;  // a sample
};

// The best of five runs, so that a run the system interrupted does not count.
inline double ns_per_sample(bool copy, size_t n) {
    std::vector<unsigned char> from(n, 1), to(n);
    const int rounds = 40000;
    double best = 0;
    for (int run = 0; run < 5; run++) {
        double t0 = cpu_ns();
        for (int r = 0; r < rounds; r++) {
            if (copy)
                std::memcpy(to.data(), from.data(), n);
            else
                std::memset(to.data(), r, n);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        double ns = (cpu_ns() - t0) / ((double)rounds * n);
        if (run == 0 || ns < best) best = ns;
    }
    return best;
}

// The figures for buffers of n samples; the first call for a size measures them.
inline figures of(size_t n) {
    static size_t size = 0;
    static figures f = {0, 0};
    if (size != n) {
        size = n;
        f = {ns_per_sample(false, n), ns_per_sample(true, n)};
    }
    return f;
}

// A fill's ns a sample with its target, memset and memcpy beside it, as counters.
inline void report(benchmark::State& state, double ns, double target_ns, size_t n) {
    figures f = of(n);
    state.counters["ns_per_sample"] = ns;
    state.counters["target_ns"] = target_ns;
    state.counters["memset_ns"] = f.memset_ns;
    state.counters["memcpy_ns"] = f.memcpy_ns;
    state.counters["x_memcpy"] = ns / f.memcpy_ns;
}

}  // namespace memory_limit
