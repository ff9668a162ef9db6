// Save and load of a full short buffer (15 s at 44100 Hz, every sample sounding) as a
// WAV file, against libsndfile writing and reading the same 8-bit file. "MB" is the
// file's bytes per second of wall time, in millions. Save includes the progress bar
// and the safe writer's fsync and rename; libsndfile is shown as it closes (no fsync)
// and with an fsync, so that the disk's share can be told apart. The dialog's 300 ms
// hold is not part of either.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/buffers.h"
#include "core/config.h"
#include "dialogs/menu.h"
#include "dialogs/wav.h"
#include "platform/files.h"
#include "tests/headless_allegro.h"

namespace {

const int K = 0;

// A folder of its own under /tmp holding the files, and buffer K full of sound.
std::string setup() {
    static std::string dir;
    if (!dir.empty()) return dir;
    start_headless_allegro();
    DSP_SPEED = 44100;
    alociraj_buffere();
    std::srand(1);
    for (uint32_t i = 0; i < buf[K].duzina; i++) buf[K].handler[i] = (unsigned char)(std::rand() % 255);
    buf[K].handler[buf[K].duzina - 1] = 1;
    buf[K].zauzet = 1;
    char name[] = "/tmp/kestra-wav-bench.XXXXXX";
    if (!mkdtemp(name)) std::abort();
    dir = name;
    return dir;
}

double file_bytes() { return 44.0 + buf[K].duzina; }

void rate(benchmark::State& state) {
    state.counters["MB"] = benchmark::Counter(state.iterations() * file_bytes() / 1e6, benchmark::Counter::kIsRate);
}

void BM_KestraSave(benchmark::State& state) {
    std::string path = setup() + "/K.WAV";
    for (auto _ : state)
        if (!wav_save(path.c_str(), K)) state.SkipWithError("save failed");
    rate(state);
}

// The shared safe writer alone with the same bytes in one piece: what Save costs beyond
// its header, its pieces and its progress bar.
void BM_SafeWriterOnly(benchmark::State& state) {
    std::string path = setup() + "/W.WAV";
    for (auto _ : state) {
        new_file out;
        if (!file_begin(out, path.c_str()) || !file_write(out, buf[K].handler, buf[K].duzina) || !file_commit(out))
            state.SkipWithError("write failed");
    }
    rate(state);
}

void BM_SndfileWrite(benchmark::State& state) {
    std::string path = setup() + "/S.WAV";
    bool sync = state.range(0) != 0;
    for (auto _ : state) {
        SF_INFO info = {};
        info.samplerate = DSP_SPEED;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) {
            state.SkipWithError("sf_open failed");
            break;
        }
        sf_write_raw(f, buf[K].handler, buf[K].duzina);
        if (sync) sf_write_sync(f);
        sf_close(f);
        if (sync) {  // sf_write_sync flushes to the kernel only
            int fd = open(path.c_str(), O_RDONLY);
            fsync(fd);
            close(fd);
        }
    }
    rate(state);
}

void BM_KestraLoad(benchmark::State& state) {
    std::string path = setup() + "/K.WAV";
    wav_save(path.c_str(), K);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || wav_load(f, K + 1)) state.SkipWithError("load failed");
        if (f) std::fclose(f);
    }
    rate(state);
}

void BM_SndfileRead(benchmark::State& state) {
    std::string path = setup() + "/K.WAV";
    wav_save(path.c_str(), K);
    std::vector<unsigned char> to(buf[K].duzina);
    for (auto _ : state) {
        SF_INFO info = {};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) {
            state.SkipWithError("sf_open failed");
            break;
        }
        benchmark::DoNotOptimize(sf_read_raw(f, to.data(), (sf_count_t)to.size()));
        sf_close(f);
    }
    rate(state);
}

BENCHMARK(BM_KestraSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeWriterOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SndfileWrite)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KestraLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SndfileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
