// Finds sound played twice: 48-frame windows of one channel of a raw 16-bit signed
// little-endian stereo recording that stand again, sample for sample, a whole number of
// stream buffers later. An audio stream that is not refilled in time plays its old
// buffers again, which shows up exactly so; an undisturbed playback of noise has none.
//
//   kestra_repeats FILE CHANNEL BUFFER_FRAMES MAX_BUFFERS [FROM TO]
//
// CHANNEL 0 is the left, 1 the right; BUFFER_FRAMES is one stream buffer in output frames;
// distances of 1 .. MAX_BUFFERS buffers are tried; FROM and TO (frames) limit where the
// second copy may begin. Windows with almost no signal (silence) are left out. Prints
// "REPEATS FIRST_FRAME DISTANCE_IN_BUFFERS LOUD": the windows found again, where the
// first of them begins and how many buffers back its copy lies (-1 -1 when there are
// none), and how many windows with signal were looked at.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const long WINDOW = 48;
const int QUIET = 256;  // a window whose samples span less than this carries no signal

bool quiet(const std::vector<int16_t>& x, long at) {
    int lo = x[at], hi = x[at];
    for (long j = 1; j < WINDOW; j++) {
        if (x[at + j] < lo) lo = x[at + j];
        if (x[at + j] > hi) hi = x[at + j];
    }
    return hi - lo < QUIET;
}

bool same(const std::vector<int16_t>& x, long a, long b) {
    for (long j = 0; j < WINDOW; j++)
        if (x[a + j] != x[b + j]) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: %s FILE CHANNEL BUFFER_FRAMES MAX_BUFFERS [FROM TO]\n", argv[0]);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 2;
    }
    int channel = std::atoi(argv[2]);
    long buffer = std::atol(argv[3]), most = std::atol(argv[4]);
    std::vector<int16_t> x;
    unsigned char frame[4];
    while (std::fread(frame, 1, 4, f) == 4) x.push_back((int16_t)(frame[2 * channel] | frame[2 * channel + 1] << 8));
    std::fclose(f);
    long n = (long)x.size() - WINDOW;
    long from = argc == 7 ? std::atol(argv[5]) : 0, to = argc == 7 ? std::atol(argv[6]) : n;
    if (to > n) to = n;
    long repeats = 0, first = -1, first_k = -1, loud = 0;
    for (long i = from < 0 ? 0 : from; i < to; i++) {
        if (quiet(x, i)) continue;
        loud++;
        for (long k = 1; k <= most && i - k * buffer >= 0; k++) {
            if (!same(x, i, i - k * buffer)) continue;
            if (first < 0) first = i, first_k = k;
            repeats++;
            break;
        }
    }
    std::printf("%ld %ld %ld %ld\n", repeats, first, first_k, loud);
    return 0;
}
