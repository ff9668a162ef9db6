// The settings reader over any file text, held to the file's rules as written out here
// independently: pieces of at most 79 characters up to and including a line break, the
// first piece that begins with the key (case ignored) counts, and a number is read from
// the first 10 characters after the "=": blanks and tabs, a sign, digits, 9 at most.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"

namespace {

const char* const KEYS[] = {"SampleRate=", "Period=", "TX1=", "MyCall=", "FPU=", "LineInChannel=", "WaveColorGreen="};
const size_t PIECE_MAX = 79;
const size_t FIELD = 10, NUMBER_MAX = 9;

struct expected {
    long offset;  // of the key's piece, -1 when none
    long number;
};

// A piece is looked at as the C string it is read into: up to its first NUL.
expected by_the_rules(const std::string& text, const char* key) {
    size_t n = std::strlen(key);
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && end - at < PIECE_MAX && text[end] != '\n') end++;
        if (end < text.size() && end - at < PIECE_MAX) end++;  // the line break belongs to the piece
        std::string piece = text.substr(at, end - at).c_str();
        bool match = piece.size() >= n;
        for (size_t i = 0; match && i < n; i++)
            match = std::tolower((unsigned char)piece[i]) == std::tolower((unsigned char)key[i]);
        if (match) {
            std::string field = piece.substr(n, FIELD);
            size_t i = field.find_first_not_of(" \t");
            if (i == std::string::npos) return {(long)at, -1};
            size_t first = i;
            bool negative = field[i] == '-';
            if (field[i] == '+' || field[i] == '-') i++;
            long v = 0;
            size_t digits = 0;
            for (; i < field.size() && i - first < NUMBER_MAX && field[i] >= '0' && field[i] <= '9'; i++, digits++)
                v = v * 10 + (field[i] - '0');
            return {(long)at, digits ? (negative ? -v : v) : -1};
        }
        at = end;
    }
    return {-1, -1};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text((const char*)data, size);
    for (const char* key : KEYS) {
        FILE* f = fmemopen(&text[0], text.size(), "r");
        if (!f) std::abort();
        char piece[80];
        long at = find_key(f, key, piece);
        std::fclose(f);
        expected want = by_the_rules(text, key);
        if (at != want.offset) {
            std::fprintf(stderr, "%s found at %ld, the rules say %ld\n", key, at, want.offset);
            std::abort();
        }
        if (at >= 0 && read_number(piece + std::strlen(key)) != want.number) {
            std::fprintf(stderr, "%s reads %ld, the rules say %ld\n", key, read_number(piece + std::strlen(key)), want.number);
            std::abort();
        }
    }
    return 0;
}
