// A full redraw of the waveform view: a 155-second main buffer at 44100 Hz plotted at
// a pixel density, on a memory bitmap and, when DISPLAY is set, on the X11 window.
#include <benchmark/benchmark.h>

#include "bench/screen_bench.h"
#include "screen/mouse.h"

namespace {

// A signal that fills the whole height, so every dot lands off the centre line.
void fill_signal() {
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = (unsigned char)((i * 2654435761u) >> 24);
}

void redraw(benchmark::State& state, bool on_window) {
    screen_bench::setup();
    BITMAP* shown = screen;
    if (!screen_bench::draw_on(on_window)) {
        state.SkipWithError("no X11 display (DISPLAY unset)");
        return;
    }
    GUSTOCA = state.range(0);
    fill_signal();
    mouse_Hide();
    for (auto _ : state) {
        ispis_wavea();
        benchmark::DoNotOptimize(getpixel(screen, 400, 100));
    }
    state.counters["samples"] = main_lenght;
    screen = shown;
}

void BM_WaveRedrawMemory(benchmark::State& state) { redraw(state, false); }
void BM_WaveRedrawX11(benchmark::State& state) { redraw(state, true); }

}  // namespace

BENCHMARK(BM_WaveRedrawMemory)->Arg(300000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveRedrawX11)->Arg(300000)->Arg(30000)->Unit(benchmark::kMillisecond);
