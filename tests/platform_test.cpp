#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/bus.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/support.h"

namespace {

TEST(Bus, UnmappedPortsReadFFAndTraceRecordsTraffic) {
    bus_trace_start();
    port_out(0x3E0, 0x12);
    EXPECT_EQ(port_in(0x3E1), 0xFF);
    std::vector<port_event> t = bus_trace_take();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].write);
    EXPECT_EQ(t[0].port, 0x3E0);
    EXPECT_EQ(t[0].value, 0x12);
    EXPECT_FALSE(t[1].write);
    EXPECT_EQ(t[1].value, 0xFF);
    EXPECT_TRUE(bus_trace_take().empty());
}

TEST(LowMem, AllocatesWithinTheLimitAndReportsTheLargestBlock) {
    setenv("KESTRA_LOWMEM_KB", "600", 1);
    uint32_t largest = 0;
    long seg = lowmem_alloc(0x3000, &largest);
    ASSERT_GE(seg, 0);
    // What is left after 192 KB of 600 KB: 408 KB in paragraphs.
    EXPECT_EQ(lowmem_alloc(0x7000, &largest), -1);
    EXPECT_EQ(largest, 408u * 64);
    uint8_t pattern[4] = {1, 2, 3, 4}, back[4] = {};
    lowmem_write((uint32_t)seg * 16 + 100, pattern, 4);
    lowmem_read((uint32_t)seg * 16 + 100, back, 4);
    EXPECT_EQ(0, memcmp(pattern, back, 4));
    lowmem_free(seg);
    setenv("KESTRA_LOWMEM_KB", "100", 1);
    EXPECT_EQ(lowmem_alloc(0x3000, &largest), -1);
    EXPECT_EQ(largest, 6400u);
    unsetenv("KESTRA_LOWMEM_KB");
}

std::atomic<int> handled{0};
std::atomic<bool> inside_port{false};
std::atomic<int> overlaps{0};
void count_handler() {
    if (inside_port.load()) overlaps++;
    handled++;
}

TEST(Interrupts, DeliveredOnlyWhenOnAndNeverInsideAPortAccess) {
    cpu_init();
    irq_handler old = irq_install(0x0F, count_handler);
    handled = 0;
    irq_off();
    cpu_raise(0x0F);
    EXPECT_EQ(handled.load(), 0);  // held while interrupts are off
    irq_on();
    EXPECT_EQ(handled.load(), 1);  // and delivered as soon as they are on

    // A device thread raising at random moments preempts the program thread, but never
    // between the start and end of a port access.
    handled = 0;
    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int i = 0; i < 2000; i++) {
            cpu_raise(0x0F);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        stop = true;
    });
    while (!stop) {
        cpu_port_enter();
        inside_port = true;
        for (volatile int k = 0; k < 200; k = k + 1) {
        }
        inside_port = false;
        cpu_port_leave();
    }
    device.join();
    irq_remove(0x0F, old);
    EXPECT_GT(handled.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
}

// A loop's sleep ends with the interrupt of a recorded block, not at its own end.
TEST(Interrupts, EndAnIdleWaitAtOnce) {
    cpu_init();
    irq_handler old = irq_install(0x0F, count_handler);
    handled = 0;
    std::thread device([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cpu_raise(0x0F);
    });
    auto t0 = std::chrono::steady_clock::now();
    cpu_idle(5000000000L);  // 5 s
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    device.join();
    irq_remove(0x0F, old);
    EXPECT_EQ(handled.load(), 1);
    EXPECT_LT(waited, 2.5);
}

TEST(Files, DosNamesMatchWithoutRegardToCase) {
    enter_fresh_dir("");
    mkdir("Wav", 0777);
    std::ofstream("Wav/Ping1.wav") << "x";
    std::ofstream("Font.Dat") << "x";
    EXPECT_EQ(dos_path("font.dat"), "Font.Dat");
    EXPECT_EQ(dos_path("WAV\\PING1.WAV"), "Wav/Ping1.wav");
    EXPECT_EQ(dos_path("WAV\\NEW.WAV"), "Wav/NEW.WAV");  // a new file keeps the name as given
    EXPECT_EQ(dos_path("KESTRA.INI"), "kestra.ini");
    EXPECT_EQ(dos_mkdir("wav"), 0);  // exists already, in another case
    EXPECT_EQ(dos_mkdir("OTHER"), 1);
}

}  // namespace

namespace {

std::string contents(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The folder's entries other than those named: what a replace left lying about.
int strays(std::initializer_list<std::string> known) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (std::find(known.begin(), known.end(), e.path().filename().string()) == known.end()) n++;
    return n;
}

bool replace(const char* path, const std::string& text, std::string* reason = nullptr) {
    new_file f;
    bool ok = file_begin(f, path) && file_write(f, text.data(), text.size()) && file_commit(f);
    file_abandon(f);
    if (reason) *reason = f.reason;
    return ok;
}

TEST(Files, ReplaceWritesThroughLinksAndKeepsTheMode) {
    enter_fresh_dir("");
    mkdir("real", 0777);
    std::ofstream("real/kestra.ini") << "old";
    chmod("real/kestra.ini", 0444);
    ASSERT_EQ(symlink("real/kestra.ini", "hop"), 0);
    ASSERT_EQ(symlink("hop", "link.ini"), 0);
    ASSERT_TRUE(replace("link.ini", "new"));
    struct stat st;
    ASSERT_EQ(lstat("link.ini", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // the links stay links
    EXPECT_EQ(contents("real/kestra.ini"), "new");
    ASSERT_EQ(stat("real/kestra.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(strays({"kestra.ini", "real", "hop", "link.ini"}), 0);

    // A file that is not there yet gets the ordinary mode of a new file.
    mode_t mask = umask(022);
    ASSERT_TRUE(replace("real/fresh.wav", "x"));
    umask(mask);
    ASSERT_EQ(stat("real/fresh.wav", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Files, ReplaceKeepsTheOwnerWhereAllowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    enter_fresh_dir("");
    std::ofstream("kestra.ini") << "old";
    ASSERT_EQ(chown("kestra.ini", 1234, 5678), 0);
    ASSERT_TRUE(replace("kestra.ini", "new"));
    struct stat st;
    ASSERT_EQ(stat("kestra.ini", &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// Makes a file look as if it had been left `seconds` ago.
void age(const std::string& path, int seconds) {
    struct timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= seconds;
    t[1] = t[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

// A save killed half-way leaves its temporary file; the next save into that folder
// removes it, and nothing else: not a save in progress (locked, or only just begun),
// not other hidden files, not the temporaries of another folder.
TEST(Files, TheNextSaveRemovesWhatAKilledSaveLeft) {
    enter_fresh_dir("");
    mkdir("WAV", 0777);
    mkdir("OTHER", 0777);
    std::ofstream("WAV/VICTIM.WAV") << "old";
    new_file killed;
    ASSERT_TRUE(file_begin(killed, "WAV/VICTIM.WAV"));
    ASSERT_TRUE(file_write(killed, "half", 4));
    close(killed.fd);  // as the process's end would: the lock goes with it
    std::string left = killed.temp;
    age(left, 3600);

    new_file busy;  // another save, still writing
    ASSERT_TRUE(file_begin(busy, "WAV/BUSY.WAV"));
    age(busy.temp, 3600);
    std::ofstream("WAV/.kestra-new.Fresh1") << "x";  // an unlocked one just made
    const char* const others[] = {"WAV/.VICTIM.WAV.d9bS5X", "WAV/.profile.backup", "OTHER/.kestra-new.Other1"};
    for (const char* o : others) {
        std::ofstream(o) << "x";
        age(o, 3600);
    }

    ASSERT_TRUE(replace("WAV/NEW.WAV", "new"));
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
    EXPECT_TRUE(std::filesystem::exists(busy.temp));
    EXPECT_TRUE(std::filesystem::exists("WAV/.kestra-new.Fresh1"));
    for (const char* o : others) EXPECT_TRUE(std::filesystem::exists(o)) << o;
    EXPECT_EQ(contents("WAV/VICTIM.WAV"), "old");
    file_abandon(busy);
}

// The temporary file's name does not grow with the target's: a name as long as the
// system allows, reached through a link, is saved.
TEST(Files, ATargetNameOfAnyLengthIsSaved) {
    enter_fresh_dir("");
    std::string name(NAME_MAX - 1, 'k');
    std::ofstream(name) << "old";
    std::remove("kestra.ini");
    ASSERT_EQ(symlink(name.c_str(), "kestra.ini"), 0);
    std::string reason;
    EXPECT_TRUE(replace("kestra.ini", "new", &reason)) << reason;
    EXPECT_EQ(contents(name.c_str()), "new");
    EXPECT_EQ(strays({name, "kestra.ini"}), 0);
}

TEST(Files, AFailedReplaceLeavesTheOldFileAndSaysWhy) {
    enter_fresh_dir("");
    std::ofstream("kestra.ini") << "old";
    std::string reason;
    EXPECT_FALSE(replace("gone/kestra.ini", "new", &reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    mkfifo("pipe.ini", 0666);
    EXPECT_FALSE(replace("pipe.ini", "new", &reason));
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;

    // Abandoned half-way: the old file and no temporary one.
    new_file f;
    ASSERT_TRUE(file_begin(f, "kestra.ini"));
    ASSERT_TRUE(file_write(f, "n", 1));
    file_abandon(f);
    EXPECT_EQ(contents("kestra.ini"), "old");
    EXPECT_EQ(strays({"kestra.ini", "pipe.ini"}), 0);

    // A write that runs out of room.
    bool ok = true;
    with_file_size_limit(2, [&] { ok = replace("kestra.ini", "longer than two bytes", &reason); });
    EXPECT_FALSE(ok);
    EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
    EXPECT_EQ(contents("kestra.ini"), "old");
    EXPECT_EQ(strays({"kestra.ini", "pipe.ini"}), 0);
}

}  // namespace

namespace {

// Each platform variable that is set must be readable; the first that is not is named
// with its form. Only one variable is set per case.
TEST(Settings, AValueThatCannotBeReadIsNamedWithItsForm) {
    struct setting_case {
        const char* name;
        const char* value;
        bool readable;
    };
    const setting_case CASES[] = {
        {"KESTRA_CARD", "A220 I7 D1", true},  {"KESTRA_CARD", "a240 i5 d3", true}, {"KESTRA_CARD", "I5", true},
        {"KESTRA_CARD", "none", true},        {"KESTRA_CARD", "garbage", false},   {"KESTRA_CARD", "", false},
        {"KESTRA_CARD", "A220 I7 D1 X", false}, {"KESTRA_CARD", "A220 I16", false}, {"KESTRA_CARD", "A220 I7x", false},
        {"KESTRA_CARD", "A270", false},
        {"KESTRA_LOWMEM_KB", "0", true},      {"KESTRA_LOWMEM_KB", "960", true},   {"KESTRA_LOWMEM_KB", "961", false},
        {"KESTRA_LOWMEM_KB", "abc", false},   {"KESTRA_LOWMEM_KB", "", false},     {"KESTRA_LOWMEM_KB", "-1", false},
        {"KESTRA_LOWMEM_KB", "100k", false},
        {"KESTRA_SIM_SEED", "7", true},       {"KESTRA_SIM_SEED", "0x1F", true},   {"KESTRA_SIM_SEED", "", true},
        {"KESTRA_SIM_SEED", "4294967295", true}, {"KESTRA_SIM_SEED", "4294967296", false},
        {"KESTRA_SIM_SEED", "not-a-number", false}, {"KESTRA_SIM_SEED", "12345678901234567890", false},
        {"KESTRA_SIM_SEED", "-1", false},     {"KESTRA_SIM_SEED", "7 ", false},
        {"KESTRA_CAPTURE", "sim", true},      {"KESTRA_CAPTURE", "", false},
        {"KESTRA_MIXER", "none", true},       {"KESTRA_MIXER", "", false},
        {"KESTRA_LPT2", "log:/tmp/lpt2", true}, {"KESTRA_LPT2", "", false},
    };
    for (const setting_case& c : CASES) {
        const char* was = std::getenv(c.name);
        std::string kept = was ? was : "";
        setenv(c.name, c.value, 1);
        std::string said = settings_problem();
        if (was)
            setenv(c.name, kept.c_str(), 1);
        else
            unsetenv(c.name);
        if (c.readable) {
            EXPECT_EQ(said, "") << c.name << "=" << c.value;
        } else {
            EXPECT_EQ(said.rfind(std::string(c.name) + "=\"" + c.value + "\" cannot be read: it takes ", 0), 0u)
                << c.name << "=" << c.value << ": " << said;
        }
    }
}

}  // namespace
