// Prints the records of an ADIF file as the tests' reader (tests/adif_reader.h) reads
// them: one line a record, NAME=value fields in the order of their names, separated by
// "|". A file that cannot be read whole says why on standard error, with status 1.
//
//   kestra_adif_fields FILE
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/adif_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestra_adif_fields FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    adif_log log = adif_read(text.str());
    if (!log.error.empty() || log.unfinished) {
        std::fprintf(stderr, "%s: %s\n", argv[1], log.unfinished ? "a record without <EOR>" : log.error.c_str());
        return 1;
    }
    for (const auto& record : log.records) {
        std::string line;
        for (const auto& f : record) line += (line.empty() ? "" : "|") + f.first + "=" + f.second;
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
