// The PTT ports: COM modem control and LPT data registers on the bus, and what reaches
// their Linux ends (a log file, a tty's modem lines), opened or refused.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "platform/bus.h"
#include "platform/parallel.h"
#include "platform/pttline.h"
#include "platform/serial.h"
#include "platform/signals.h"
#include "tests/support.h"
#include "transmit/tx.h"

namespace {

// Indexed by TXPort - 1, in step with REGISTERS: 1 to 4 are the COM ports, 5 and 6 the LPT ports,
// so a port added to one array needs its entry at the same place in the other. Each name also
// serves as the name of that port's log file under dir.
const char* const PORT_VARIABLES[] = {"KESTRA_COM1", "KESTRA_COM2", "KESTRA_COM3",
                                      "KESTRA_COM4", "KESTRA_LPT1", "KESTRA_LPT2"};

// The COM entries are modem control registers, four above the UART's base (0x3F8 + 4 = 0x3FC); the
// LPT entries are data registers, at the base itself.
const uint16_t REGISTERS[] = {0x3FC, 0x2FC, 0x3EC, 0x2EC, 0x378, 0x278};  // by TXPort - 1

// Gives each test its own folder with one log per port, so a test can key PTT or write a register
// and then read back what reached the line. A test that wants another sink overwrites that port's
// variable before it calls ptt_open.
class Ports : public testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/kestra-ports.XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array and dir is
        // copied from it afterwards.
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
        for (const char* v : PORT_VARIABLES) setenv(v, (std::string("log:") + dir + "/" + v).c_str(), 1);
        // Open sinks and register values outlive a single test, so both are cleared here;
        // otherwise the first logged state or a read-back could come from the test before.
        pttline_close_all();
        serial_reset();
        parallel_reset();
        PTTActive = 1;
    }
    void TearDown() override {
        // The logs are closed before their folder is deleted, and the variables are dropped so
        // that later tests do not open paths that are gone.
        pttline_close_all();
        for (const char* v : PORT_VARIABLES) unsetenv(v);
        std::string rm = "rm -rf " + dir;
        ASSERT_EQ(std::system(rm.c_str()), 0);
        PTTActive = 0;
        TXPort = 0;
    }
    // The states logged for a port: "DTR=1 RTS=0" or "DATA=FF", each line checked for
    // the time stamp's form and for being about now.
    std::vector<std::string> logged(const char* variable) {
        // A port that was never opened has no log file; the read loop then does not run and the
        // result is empty, which is how tests check that a port was left alone.
        std::ifstream in(dir + "/" + variable);
        std::vector<std::string> states;
        std::string line;
        // Group 1 is the whole seconds, compared with the clock below; group 2 is the complete
        // state, whichever of the two nested forms matched.
        static const std::regex form(R"(^(\d+)\.\d{3} ((DTR=[01] RTS=[01])|(DATA=[0-9A-F]{2}))$)");
        std::smatch m;
        while (std::getline(in, line)) {
            EXPECT_TRUE(std::regex_match(line, m, form)) << line;
            // A line of the wrong form has already failed the test; it is skipped because it has
            // no groups to read.
            if (m.empty()) continue;
            EXPECT_LE(std::labs(std::atol(m[1].str().c_str()) - (long)std::time(nullptr)), 5) << line;
            states.push_back(m[2]);
        }
        return states;
    }
};

struct register_case {
    const char* what;
    uint16_t port;
    uint8_t written, read;
};

class Registers : public Ports, public testing::WithParamInterface<register_case> {};

TEST_P(Registers, ReadBackWhatWasWritten) {
    const register_case& c = GetParam();
    // There is no ptt_open before this: a register has to hold its value with no sink opened
    // behind it.
    port_out(c.port, c.written);
    EXPECT_EQ(port_in(c.port), c.read);
}

// Written and read differ where bits or whole registers are missing: 0xFF & 0x1F leaves 0x1F, and
// a port with nothing mapped reads 0xFF even after 0x00 was written.
INSTANTIATE_TEST_SUITE_P(
    Ports, Registers,
    testing::Values(register_case{"COM1 modem control keeps five bits", 0x3FC, 0xFF, 0x1F},
                    register_case{"COM2 OUT1 and OUT2", 0x2FC, 0x0C, 0x0C},
                    register_case{"COM3 loop back", 0x3EC, 0x13, 0x13},
                    register_case{"COM4 DTR", 0x2EC, 0x01, 0x01},
                    register_case{"LPT1 data", 0x378, 0xA5, 0xA5},
                    register_case{"LPT2 data", 0x278, 0x3C, 0x3C},
                    register_case{"the other UART registers are not there", 0x3FD, 0x00, 0xFF},
                    register_case{"nor the LPT status register", 0x379, 0x00, 0xFF}),
    [](const auto& i) { return case_name(i.param.what); });

TEST_F(Ports, PttKeysDtrAndRtsAndKeepsTheOtherModemBits) {
    for (int com = 1; com <= 4; com++) {
        TXPort = com;
        // 0x0C sets OUT1 and OUT2 first. Keying must add DTR and RTS (0x0C | 0x03 = 0x0F) and
        // releasing must take away just those two; a plain overwrite would read back 0x03 and then
        // 0x00.
        port_out(REGISTERS[com - 1], 0x0C);
        PTT(1);
        EXPECT_EQ(port_in(REGISTERS[com - 1]), 0x0F) << "COM" << com;
        PTT(0);
        EXPECT_EQ(port_in(REGISTERS[com - 1]), 0x0C) << "COM" << com;
    }
}

TEST_F(Ports, PttDrivesAllEightDataLines) {
    TXPort = 6;
    PTT(1);
    EXPECT_EQ(port_in(0x278), 0xFF);
    PTT(0);
    EXPECT_EQ(port_in(0x278), 0x00);
}

TEST_F(Ports, NothingIsTouchedWhilePttIsOffOrThereIsNoPort) {
    // The trace records reads as well as writes, so even a harmless look at a register would show.
    // The three cases are a valid port with PTT off, no port, and 7, one past the last port.
    bus_trace_start();
    PTTActive = 0;
    TXPort = 1;
    PTT(1);
    PTTActive = 1;
    TXPort = 0;
    PTT(1);
    TXPort = 7;
    PTT(1);
    EXPECT_TRUE(bus_trace_take().empty());
    // TXPort is still 7 here: having no port to open counts as success, not as a failure to
    // report.
    EXPECT_EQ(ptt_open(), nullptr);
    bus_trace_stop();
    EXPECT_TRUE(logged("KESTRA_COM1").empty());
}

TEST_F(Ports, ComLogShowsTheOpenAndEveryChangeOfTheLines) {
    TXPort = 2;
    ASSERT_EQ(ptt_open(), nullptr);
    // A log line is written when the levels at the connector change, not at each register write.
    // 0x0B and the second PTT(1) leave both lines high and add nothing, so the open and the six
    // steps after it give five lines.
    PTT(1);
    port_out(0x2FC, 0x0B);  // OUT2 on: the lines do not change
    PTT(1);
    port_out(0x2FC, 0x1B);  // loop-back holds the outputs inactive at the connector
    port_out(0x2FC, 0x0A);  // RTS only
    PTT(0);
    EXPECT_EQ(logged("KESTRA_COM2"),
              (std::vector<std::string>{"DTR=0 RTS=0", "DTR=1 RTS=1", "DTR=0 RTS=0", "DTR=0 RTS=1",
                                        "DTR=0 RTS=0"}));
    EXPECT_TRUE(logged("KESTRA_COM1").empty()) << "only the configured port opens";
}

TEST_F(Ports, LptLogShowsTheDataLines) {
    TXPort = 5;
    ASSERT_EQ(ptt_open(), nullptr);
    PTT(1);
    port_out(0x378, 0x5A);
    PTT(0);
    // The second release writes the same 0x00 and must add no line.
    PTT(0);
    EXPECT_EQ(logged("KESTRA_LPT1"), (std::vector<std::string>{"DATA=00", "DATA=FF", "DATA=5A", "DATA=00"}));
}

TEST_F(Ports, ReleaseAllClearsEveryOpenSink) {
    TXPort = 1;
    ASSERT_EQ(ptt_open(), nullptr);
    PTT(1);
    // ptt_open opens just the configured port, so LPT2 is attached directly to have a second sink
    // open at the release.
    ASSERT_EQ(parallel_attach(2), nullptr);
    port_out(0x278, 0xFF);
    pttline_release_all();
    EXPECT_EQ(logged("KESTRA_COM1").back(), "DTR=0 RTS=0");
    EXPECT_EQ(logged("KESTRA_LPT2").back(), "DATA=00");
}

// Any exit, from any thread, releases the lines; one that finds them released already
// writes no second line to a log.
TEST_F(Ports, AnExitFromAnyThreadReleasesTheLines) {
    for (bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed at the exit" : "released before it");
        // Both rounds use the same log, so the first round's lines must be gone before the second
        // is compared.
        std::remove((dir + "/KESTRA_COM1").c_str());
        pttline_close_all();
        serial_reset();
        TXPort = 1;
        // The block runs in a child process, which writes the log that the parent reads
        // afterwards. Code 2 through _Exit marks a failed open and skips the exit handlers. The
        // exit comes from another thread than the one that keyed. Both rounds expect the same
        // three lines: the last comes from the exit when keyed, and from PTT(0) otherwise.
        EXPECT_EXIT(
            {
                signals_install();
                if (ptt_open()) std::_Exit(2);
                PTT(1);
                if (!keyed) PTT(0);
                std::thread([] { std::exit(0); }).join();
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(logged("KESTRA_COM1"), (std::vector<std::string>{"DTR=0 RTS=0", "DTR=1 RTS=1", "DTR=0 RTS=0"}));
    }
}

struct choice_case {
    const char* what;
    const char* choices;  // after the log's path
    std::vector<std::string> states;  // open, PTT on, PTT off, on again, released as a crash does
};

class LineChoices : public Ports, public testing::WithParamInterface<choice_case> {};

// The choices pick the lines that key and their sense; every other line stays low, and the
// open and every release leave the chosen lines in their released state.
TEST_P(LineChoices, KeyOnlyTheChosenLinesInTheirSense) {
    const choice_case& c = GetParam();
    // Replaces the plain log setting from SetUp; it must come before ptt_open, which takes in the
    // choices.
    setenv("KESTRA_COM3", (std::string("log:") + dir + "/KESTRA_COM3" + c.choices).c_str(), 1);
    TXPort = 3;
    ASSERT_EQ(ptt_open(), nullptr);
    PTT(1);
    PTT(0);
    PTT(1);
    pttline_release_all();
    EXPECT_EQ(logged("KESTRA_COM3"), c.states);
}

// With ",-rts" the released state is RTS=1 and keying drops it to 0, while DTR stays low
// throughout. With ",dtr,-rts" the two lines swap: 0/1 released, 1/0 keyed.
INSTANTIATE_TEST_SUITE_P(
    Ports, LineChoices,
    testing::Values(
        choice_case{"rts only", ",rts", {"DTR=0 RTS=0", "DTR=0 RTS=1", "DTR=0 RTS=0", "DTR=0 RTS=1", "DTR=0 RTS=0"}},
        choice_case{"dtr only", ",dtr", {"DTR=0 RTS=0", "DTR=1 RTS=0", "DTR=0 RTS=0", "DTR=1 RTS=0", "DTR=0 RTS=0"}},
        choice_case{"rts inverted", ",-rts", {"DTR=0 RTS=1", "DTR=0 RTS=0", "DTR=0 RTS=1", "DTR=0 RTS=0", "DTR=0 RTS=1"}},
        choice_case{"dtr inverted", ",-dtr", {"DTR=1 RTS=0", "DTR=0 RTS=0", "DTR=1 RTS=0", "DTR=0 RTS=0", "DTR=1 RTS=0"}},
        choice_case{"dtr and rts inverted", ",dtr,-rts",
                    {"DTR=0 RTS=1", "DTR=1 RTS=0", "DTR=0 RTS=1", "DTR=1 RTS=0", "DTR=0 RTS=1"}},
        choice_case{"the later word for a line counts", ",-rts,rts",
                    {"DTR=0 RTS=0", "DTR=0 RTS=1", "DTR=0 RTS=0", "DTR=0 RTS=1", "DTR=0 RTS=0"}}),
    [](const auto& i) { return case_name(i.param.what); });

struct failure_case {
    const char* what;
    int txport;
    std::string sink;  // "" = a pty
    std::string words;
};

class Refused : public Ports, public testing::WithParamInterface<failure_case> {};

// A port whose Linux end cannot be had is named once, and the register goes on working
// without it, like hardware that is not wired.
TEST_P(Refused, NamesThePortAndRunsWithoutIt) {
    const failure_case& c = GetParam();
    int master = -1, slave = -1;
    std::string sink = c.sink;
    // A pty's path is known only once it is made, so the table cannot hold it. Both ends stay open
    // until the test is over, which keeps the path valid.
    if (sink.empty()) {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        sink = ttyname(slave);
    }
    setenv(PORT_VARIABLES[c.txport - 1], sink.c_str(), 1);
    TXPort = c.txport;
    const char* failure = ptt_open();
    ASSERT_NE(failure, nullptr);
    std::string text = failure;
    // Adding 7 skips "KESTRA_", so for TXPort 3 the message must contain "COM3". It must also
    // quote the setting as given, line choices included.
    EXPECT_NE(text.find(PORT_VARIABLES[c.txport - 1] + 7), std::string::npos) << text;
    EXPECT_NE(text.find(sink), std::string::npos) << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    PTT(1);
    // The low two bits are DTR and RTS on a COM port and two of the data lines on an LPT port, so
    // one mask shows keying on both kinds.
    EXPECT_NE(port_in(REGISTERS[c.txport - 1]) & 0x03, 0);
    PTT(0);
    if (master >= 0) {
        close(master);
        close(slave);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, Refused,
    testing::Values(failure_case{"a missing tty", 3, "/nonexistent/ttyS9", "No such file"},
                    failure_case{"a pty has no modem lines", 1, "", "not a serial port"},
                    failure_case{"a file is no parallel port", 6, "/dev/null", "cannot claim"},
                    failure_case{"a log in a missing folder", 5, "log:/nonexistent/ptt.log", "cannot open the log"},
                    failure_case{"a line that is not there", 2, "/dev/ttyS9,cts", "\"cts\" is not a line"},
                    failure_case{"an empty line choice", 4, "log:/tmp/ptt.log,rts,", "\"\" is not a line"}),
    [](const auto& i) { return case_name(i.param.what); });

// A real serial port when the machine has one: DTR and RTS are cleared on open and then
// follow the register. Serialised with a lock file, since other runs may use the port.
TEST_F(Ports, TtyModemLinesFollowTheRegister) {
    const char* tty = "/dev/ttyS0";
    // A second descriptor, apart from the one the port code opens, so the lines are read from the
    // driver and not from the register. O_NONBLOCK keeps the open from waiting for a carrier, and
    // O_NOCTTY keeps the tty from becoming the controlling terminal.
    int probe = open(tty, O_RDWR | O_NOCTTY | O_NONBLOCK);
    int state = 0;
    if (probe < 0 || ioctl(probe, TIOCMGET, &state) != 0) {
        if (probe >= 0) close(probe);
        GTEST_SKIP() << tty << " has no modem lines here";
    }
    int lock = open("/tmp/kestra-ttyS0.lock", O_RDWR | O_CREAT, 0666);
    ASSERT_GE(lock, 0);
    // Waits until any other holder is done, and is taken before the first line changes. Closing
    // the descriptor at the end gives it up.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    auto lines = [&] {
        int s = 0;
        EXPECT_EQ(ioctl(probe, TIOCMGET, &s), 0);
        // Inputs such as CTS depend on what is plugged in, so only the two driven lines are
        // compared.
        return s & (TIOCM_DTR | TIOCM_RTS);
    };
    setenv("KESTRA_COM4", tty, 1);
    TXPort = 4;
    ASSERT_EQ(ptt_open(), nullptr);
    EXPECT_EQ(lines(), 0) << "cleared on open";
    PTT(1);
    EXPECT_EQ(lines(), TIOCM_DTR | TIOCM_RTS);
    port_out(0x2EC, 0x02);
    EXPECT_EQ(lines(), TIOCM_RTS);
    // Both lines are raised again so that the release has something to clear.
    port_out(0x2EC, 0x03);
    pttline_release_all();
    EXPECT_EQ(lines(), 0) << "released as a crash handler does";
    PTT(1);
    PTT(0);
    EXPECT_EQ(lines(), 0);
    pttline_close_all();

    // The port was closed just above so that this open reads the new choices. The open alone must
    // now raise RTS, and keying swaps it for DTR.
    setenv("KESTRA_COM4", (std::string(tty) + ",dtr,-rts").c_str(), 1);
    ASSERT_EQ(ptt_open(), nullptr);
    EXPECT_EQ(lines(), TIOCM_RTS) << "released with the inverted RTS high";
    PTT(1);
    EXPECT_EQ(lines(), TIOCM_DTR);
    pttline_release_all();
    EXPECT_EQ(lines(), TIOCM_RTS);
    pttline_close_all();
    close(probe);
    close(lock);
}

}  // namespace
