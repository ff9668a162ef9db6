// The time PTT(1) and PTT(0) take through COM1 to each kind of sink, from the program's
// call to the sink's answer: a log file (a write, as a tty's ioctl is), Hamlib's dummy rig
// on a direct port (Hamlib's own work, no radio), and a rigctld on the loopback (the
// dummy rig behind it: one command and its "RPRT 0" answer over TCP). A CAT PTT's time
// counts into TXDelay=: "key_ms" is the median and the 99th percentile over the
// iterations, beside "txdelay_ms", the templates' TXDelay= that must cover the key
// (target: the 99th percentile well under it). A CAT release is answered on a thread of
// its own: "release_ms" is what PTT(0) holds the program thread, beside
// "shortest_buffer_ms", a stream buffer of 256 samples at 44100 Hz that the program
// thread must refill meanwhile (target: the 99th percentile well under it), and
// "released_ms" the time until the radio has answered the release. A real radio's
// serial CAT adds its own command time (some ms at 19200 Bd) on top of the rigctld figure.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/pttline.h"
#include "transmit/tx.h"

namespace {

using steady = std::chrono::steady_clock;

const double TEMPLATE_TXDELAY_MS = 100;  // TXDelay= in KESTRA.INE and KESTRA.INA
const double SHORTEST_BUFFER_MS = 1000.0 * 256 / 44100;

// A loopback TCP port that nothing listens on now.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(s, (sockaddr*)&a, sizeof a);
    getsockname(s, (sockaddr*)&a, &n);
    close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    bool ok = connect(s, (sockaddr*)&a, sizeof a) == 0;
    close(s);
    return ok;
}

// rigctld with the dummy rig and CAT PTT on `port`; its pid, or -1.
pid_t start_rigctld(int port) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string p = std::to_string(port);
        execlp("rigctld", "rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t", p.c_str(), (char*)nullptr);
        _exit(127);
    }
    for (int i = 0; i < 100 && pid > 0; i++) {
        if (accepts(port)) return pid;
        usleep(20000);
    }
    if (pid > 0) kill(pid, SIGTERM);
    return -1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (double)(v.size() - 1))];
}

double ms_since(steady::time_point t0) { return std::chrono::duration<double, std::milli>(steady::now() - t0).count(); }

double ms_of(int status) {
    steady::time_point t0 = steady::now();
    PTT(status);
    return ms_since(t0);
}

void BM_Ptt(benchmark::State& state) {
    int port = free_port();
    pid_t rigctld = -1;
    char log_path[] = "/tmp/kestra-ptt-bench.XXXXXX";
    int log_fd = mkstemp(log_path);
    close(log_fd);
    std::string value;
    switch (state.range(0)) {
        case 0: value = std::string("log:") + log_path; break;
        case 1: value = "hamlib:1:/dev/null"; break;
        default:
            rigctld = start_rigctld(port);
            if (rigctld < 0) {
                state.SkipWithError("rigctld did not start (Debian package libhamlib-utils)");
                return;
            }
            value = "rigctld:" + std::to_string(port);
    }
    setenv("KESTRA_COM1", value.c_str(), 1);
    TXPort = 1;
    PTTActive = 1;
    const char* failure = ptt_open();
    if (failure) {
        state.SkipWithError(failure);
    } else {
        std::vector<double> key, release, released;
        for (auto _ : state) {
            key.push_back(ms_of(1));
            steady::time_point t0 = steady::now();
            release.push_back(ms_of(0));
            pttline_settle();
            released.push_back(ms_since(t0));
        }
        state.counters["key_ms_median"] = percentile(key, 0.5);
        state.counters["key_ms_p99"] = percentile(key, 0.99);
        state.counters["release_ms_median"] = percentile(release, 0.5);
        state.counters["release_ms_p99"] = percentile(release, 0.99);
        state.counters["shortest_buffer_ms"] = SHORTEST_BUFFER_MS;
        state.counters["released_ms_median"] = percentile(released, 0.5);
        state.counters["txdelay_ms"] = TEMPLATE_TXDELAY_MS;
    }
    pttline_close_all();
    PTTActive = 0;
    TXPort = 0;
    unsetenv("KESTRA_COM1");
    unlink(log_path);
    if (rigctld > 0) {
        kill(rigctld, SIGTERM);
        waitpid(rigctld, nullptr, 0);
    }
}

BENCHMARK(BM_Ptt)->ArgName("sink")->DenseRange(0, 2)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace
