#include "core/config.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/quit.h"
#include "platform/files.h"
#include "platform/install.h"
#include "screen/grafika.h"
#include "transmit/messages.h"

namespace {

const char* const INI_NAME = "kestra.ini";
const int PIECE = 80;         // fgets buffer: pieces of at most 79 characters
const int NUMBER_FIELD = 10;  // characters after "=" that a number may use
const int NUMBER_CHARS = 9;   // sign and digits at most
const int TEMPLATE_MAX = 35;  // characters of a message template

enum key_kind { K_LONG, K_INT, K_BYTE, K_CALL, K_TEMPLATE };

struct ini_key {
    const char* key;
    key_kind kind;
    void* target;
    long min, max;
    const char* message;
};

// The keys in the order they are read; the first wrong one is the one reported.
const ini_key INI_KEYS[] = {
    {"SampleRate=", K_LONG, &DSP_SPEED, 4000, 44100, "Wrong SampleRate parameter in KESTRA.INI !"},
    {"ForceVESA=", K_INT, &FORCE_VESA, 0, 1, "Wrong ForceVESA parameter in KESTRA.INI !"},
    {"PixelDensity=", K_LONG, &GUSTOCA, 1000, 300000, "Wrong Density parameter in KESTRA.INI !"},
    {"SpaceDelay=", K_LONG, &SPACEDELAY, 1, 9999, "Wrong SpaceDelay parameter in KESTRA.INI !"},
    {"TxSpeed=", K_LONG, &TXSPEED, 100, 8500, "Wrong TxSpeed parameter in KESTRA.INI !"},
    {"TxTone=", K_LONG, &TXTONE, 100, 8500, "Wrong TxTone parameter in KESTRA.INI !"},
    {"Period=", K_LONG, &PERIOD, 0, 2, "Wrong Period parameter in KESTRA.INI !"},
    {"AutoRecord=", K_INT, &AUTORECORD, 0, 15, "Wrong AutoRecord parameter in KESTRA.INI !"},
    {"LoopRecording=", K_INT, &LOOPRECORDING, 0, 1, "Wrong LoopRecording parameter in KESTRA.INI !"},
    {"PlayBuffer=", K_INT, &PLAYBUF, 256, 4096, "Wrong PlayBuffer parameter in KESTRA.INI !"},
    {"MyCall=", K_CALL, MYCALL, 0, 0, "Wrong MyCall parameter in KESTRA.INI !"},
    {"RecordSource=", K_INT, &RECORD_SOURCE, 0, 1, "Wrong RecordSource parameter in KESTRA.INI !"},
    {"MasterVolume=", K_INT, &MASTER_VOLUME, 0, 15, "Wrong MasterVolume parameter in KESTRA.INI !"},
    {"MasterChannel=", K_INT, &MASTER_CHANNEL, 0, 3, "Wrong MasterChannel parameter in KESTRA.INI !"},
    {"WaveVolume=", K_INT, &WAVE_VOLUME, 0, 15, "Wrong WaveVolume parameter in KESTRA.INI !"},
    {"WaveChannel=", K_INT, &WAVE_CHANNEL, 0, 3, "Wrong WaveChannel parameter in KESTRA.INI !"},
    {"LineInVolume=", K_INT, &LINEIN_VOLUME, 0, 15, "Wrong LineInVolume parameter in KESTRA.INI !"},
    {"LineInChannel=", K_INT, &LINEIN_CHANNEL, 0, 3, "Wrong LineInChannel parameter in KESTRA.INI !"},
    {"FPU=", K_INT, &FPU, 0, 1, "Wrong FPU parameter in KESTRA.INI !"},
    {"TXPort=", K_INT, &TXPort, 0, 6, "Wrong TXPort parameter in KESTRA.INI !"},
    {"TXDelay=", K_LONG, &TXDelay, 0, 3000, "Wrong TXDelay parameter in KESTRA.INI !"},
    {"PTTActive=", K_LONG, &PTTActive, 0, 1, "Wrong PTTActive parameter in KESTRA.INI !"},
    {"WaveColorRed=", K_BYTE, &paleta[COL_WAVE].r, 0, 63, "Wrong WaveColorRed parameter in KESTRA.INI !"},
    {"WaveColorGreen=", K_BYTE, &paleta[COL_WAVE].g, 0, 63, "Wrong WaveColorGreen parameter in KESTRA.INI !"},
    {"WaveColorBlue=", K_BYTE, &paleta[COL_WAVE].b, 0, 63, "Wrong WaveColorBlue parameter in KESTRA.INI !"},
    {"TX1=", K_TEMPLATE, TX1, 0, 0, "Wrong TX1 parameter in KESTRA.INI !"},
    {"TX2=", K_TEMPLATE, TX2, 0, 0, "Wrong TX2 parameter in KESTRA.INI !"},
    {"TX3=", K_TEMPLATE, TX3, 0, 0, "Wrong TX3 parameter in KESTRA.INI !"},
    {"TX4=", K_TEMPLATE, TX4, 0, 0, "Wrong TX4 parameter in KESTRA.INI !"},
    {"TX5=", K_TEMPLATE, TX5, 0, 0, "Wrong TX5 parameter in KESTRA.INI !"},
    {"TX6=", K_TEMPLATE, TX6, 0, 0, "Wrong TX6 parameter in KESTRA.INI !"},
};

// Keys beyond the 31, read after them: a file without one reads as 0, so an old
// kestra.ini behaves as before; one that is there must be in range.
const ini_key OPTIONAL_KEYS[] = {
    {"TxPeriod=", K_LONG, &TxPeriod, 0, 2, "Wrong TxPeriod parameter in KESTRA.INI !"},
    {"Decoder=", K_LONG, &DECODER, 0, 1, "Wrong Decoder parameter in KESTRA.INI !"},
    {"PingFinder=", K_LONG, &PINGFINDER, 0, 1, "Wrong PingFinder parameter in KESTRA.INI !"},
};

[[noreturn]] void no_ini_file() {
    std::printf("\nThere is not KESTRA.INI file.\n"
                "If you are from Europe copy KESTRA.INE to KESTRA.INI.\n"
                "If you are from America copy KESTRA.INA to KESTRA.INI.\n"
                "Then edit KESTRA.INI and set parameters to be best for you.\n");
    std::string share = share_dir();
    if (!share.empty()) std::printf("KESTRA.INE and KESTRA.INA are in %s.\n", share.c_str());
    std::exit(1);
}

void strip_line_end(char* s) {
    s[std::strcspn(s, "\r\n")] = 0;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// kestra.ini opened for reading (links followed), or nullptr with the reason in words
// and `missing` telling whether the file is simply not there. Only a regular file is
// read: a device or a pipe would be read for ever. The open does not wait for a pipe's
// writer.
FILE* open_ini(std::string& reason, bool& missing) {
    std::string name = dos_path(INI_NAME);
    reason.clear();
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0) {
        reason = "Cannot read KESTRA.INI: " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        reason = "Cannot read KESTRA.INI: " + name + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        reason = "Cannot read KESTRA.INI: " + name + " is " + kind_of(st.st_mode) + ", not a regular file.";
    if (!reason.empty()) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "r");
    if (!f) {
        reason = "Cannot read KESTRA.INI: " + name + ": " + std::strerror(errno);
        close(fd);
    }
    return f;
}

// The value of a text key, or nullptr when the key is missing.
char* read_text(const char* key) {
    std::string reason;
    bool missing;
    FILE* f = open_ini(reason, missing);
    if (!f) error(missing ? "Cannot open KESTRA.INI file" : reason.c_str());
    char piece[PIECE];
    bool found = find_key(f, key, piece) >= 0;
    std::fclose(f);
    if (!found) return nullptr;
    char* value = strdup(piece + std::strlen(key));
    strip_line_end(value);
    return value;
}

// MyCall: the first 8 characters, blank-padded to 8.
void cut_call(char* dest, const char* value) {
    size_t n = std::strlen(value);
    for (int i = 0; i < 8; i++) dest[i] = (size_t)i < n ? value[i] : ' ';
    dest[8] = 0;
}

// A template ends at the first "<" within its first 35 characters, or after 35.
void cut_template(char* dest, const char* value) {
    int i = 0;
    for (; i < TEMPLATE_MAX && value[i] && value[i] != '<'; i++)
        dest[i] = (char)std::toupper((unsigned char)value[i]);
    dest[i] = 0;
}

// The six lines SAVE rewrites, in their order.
struct saved_value {
    const char* key;
    int* value;
};
const saved_value SAVED[] = {
    {"MasterVolume=", &MASTER_VOLUME}, {"MasterChannel=", &MASTER_CHANNEL}, {"WaveVolume=", &WAVE_VOLUME},
    {"WaveChannel=", &WAVE_CHANNEL},   {"LineInVolume=", &LINEIN_VOLUME},   {"LineInChannel=", &LINEIN_CHANNEL},
};

}  // namespace

long find_key(FILE* f, const char* key, char* piece) {
    size_t n = std::strlen(key);
    for (long at = std::ftell(f); std::fgets(piece, PIECE, f); at = std::ftell(f))
        if (strncasecmp(piece, key, n) == 0) return at;
    return -1;
}

long read_number(const char* value) {
    char field[NUMBER_FIELD + 1];
    std::strncpy(field, value, NUMBER_FIELD);
    field[NUMBER_FIELD] = 0;
    const char* p = field;
    while (*p == ' ' || *p == '\t') p++;
    int used = 0;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
        used++;
    }
    long v = 0;
    int digits = 0;
    while (used < NUMBER_CHARS && std::isdigit((unsigned char)*p)) {
        v = v * 10 + (*p++ - '0');
        used++;
        digits++;
    }
    if (!digits) return -1;
    return negative ? -v : v;
}

void error(const char* message) {
    std::printf("\n\n\n%s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

long parametar(const char* key) {
    std::string reason;
    bool missing;
    FILE* f = open_ini(reason, missing);
    if (!f && missing) no_ini_file();
    if (!f) error(reason.c_str());
    char piece[PIECE];
    bool found = find_key(f, key, piece) >= 0;
    std::fclose(f);
    if (!found) {
        char message[80];
        std::snprintf(message, sizeof message, "Cannot find parameter in KESTRA.INI : %.*s",
                      (int)std::strlen(key) - 1, key);
        error(message);
    }
    return read_number(piece + std::strlen(key));
}

void ucitaj_ini() {
    for (const ini_key& k : INI_KEYS) {
        if (k.kind == K_CALL || k.kind == K_TEMPLATE) {
            char* value = read_text(k.key);
            if (!value) error_hapend(k.message);
            if (k.kind == K_CALL)
                cut_call((char*)k.target, value);
            else
                cut_template((char*)k.target, value);
            std::free(value);
            continue;
        }
        long v = parametar(k.key);
        if (v < k.min || v > k.max) error_hapend(k.message);
        switch (k.kind) {
        case K_LONG: *(long*)k.target = v; break;
        case K_INT: *(int*)k.target = (int)v; break;
        default: *(unsigned char*)k.target = (unsigned char)v; break;
        }
        if (k.target == &FORCE_VESA && v == 1) std::printf("%sUsing VESA graphic mode\n", con_mark());
    }
    for (const ini_key& k : OPTIONAL_KEYS) {
        char* value = read_text(k.key);
        long v = value ? read_number(value) : 0;
        std::free(value);
        if (v < k.min || v > k.max) error_hapend(k.message);
        *(long*)k.target = v;
    }
}

// Over the characters after the "=" when they hold the value before the line ends;
// otherwise the value becomes the line's new end (the line break and all else kept).
// The line is found by the reader's own rule, so SAVE writes where start-up reads.
bool change(const char* key, int value, std::string& text) {
    FILE* m = text.empty() ? nullptr : fmemopen(&text[0], text.size(), "r");
    if (!m) return false;
    char piece[PIECE];
    long at = find_key(m, key, piece);
    std::fclose(m);
    if (at < 0) return false;
    char field[16];
    size_t len = (size_t)std::snprintf(field, sizeof field, "%d     ", value);
    size_t from = (size_t)at + std::strlen(key);
    // The line break as the reader sees it: "\n" or "\r\n". A lone "\r" is text: were the
    // value to end the line there, the rest of the line would move and, in a line longer
    // than one piece, so would the start of the piece after it.
    size_t line_end = text.find('\n', from);
    if (line_end == std::string::npos) line_end = text.size();
    else if (line_end > from && text[line_end - 1] == '\r') line_end--;
    text.replace(from, line_end - from >= len ? len : line_end - from, field, len);
    return true;
}

const char* change_levels(std::string& text) {
    for (const saved_value& v : SAVED)
        if (!change(v.key, *v.value, text)) return v.key;
    return nullptr;
}

std::string save_levels() {
    std::string reason;
    bool missing;
    FILE* f = open_ini(reason, missing);
    if (!f) {
        std::fprintf(stderr, "SAVE: %s\n", reason.c_str());
        return "Cannot write KESTRA.INI";
    }
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    bool read_ok = !std::ferror(f);
    std::fclose(f);
    if (!read_ok) {
        std::fprintf(stderr, "SAVE: Cannot read KESTRA.INI: %s\n", std::strerror(errno));
        return "Cannot write KESTRA.INI";
    }
    if (const char* missing_key = change_levels(text)) {
        std::string key(missing_key, std::strlen(missing_key) - 1);
        std::fprintf(stderr, "SAVE: Cannot find parameter %s in KESTRA.INI; nothing written.\n", key.c_str());
        return "Missing " + std::string(missing_key);
    }
    new_file out;
    if (file_begin(out, dos_path(INI_NAME).c_str()) && file_write(out, text.data(), text.size()) && file_commit(out))
        return "";
    file_abandon(out);
    std::fprintf(stderr, "SAVE: %s; KESTRA.INI is unchanged.\n", out.reason.c_str());
    return "Cannot write KESTRA.INI";
}
