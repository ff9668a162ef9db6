// The main loop of an idle program: passes per second and the processor time it takes
// over 10 seconds (all of the process's threads, the library's own included).
// "switches_per_pass" is the main thread's voluntary context switches per pass: 1 when
// each pass waits once, which bench/cpu_bench.sh relies on to count the real program's
// passes from outside.
#include <benchmark/benchmark.h>
#include <time.h>

#include <fstream>
#include <string>

#include "bench/screen_bench.h"
#include "core/loop.h"
#include "core/status.h"
#include "screen/mouse.h"

namespace {

double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long voluntary_switches() {
    std::ifstream status("/proc/thread-self/status");
    std::string key;
    long value = 0;
    while (status >> key)
        if (key == "voluntary_ctxt_switches:" && status >> value) break;
    return value;
}

void BM_IdleLoop(benchmark::State& state) {
    screen_bench::setup();
    position_mouse(320, 250);  // over the clock, where no help zone lies
    mouse_x = 320;
    mouse_y = 250;
    for (auto _ : state) {
        double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        long passes = 0, switches0 = voluntary_switches();
        while (seconds(CLOCK_MONOTONIC) - wall0 < 10.0) {
            loop_pass();
            passes++;
        }
        double wall = seconds(CLOCK_MONOTONIC) - wall0, cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        state.counters["passes_per_s"] = passes / wall;
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["switches_per_pass"] = (double)(voluntary_switches() - switches0) / passes;
        state.SetIterationTime(wall);
    }
    state.SetLabel(screen_bench::window ? "X11 window" : "memory bitmap");
}

}  // namespace

BENCHMARK(BM_IdleLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
