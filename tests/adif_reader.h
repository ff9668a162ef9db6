// A reader of ADIF text files for the tests, written from the format's field syntax: text
// before the first "<" is a header only when the file does not begin with "<"; a data
// specifier is <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by exactly LENGTH bytes of
// data; <EOH> ends the header and <EOR> a record; names are read without regard to
// case, and anything between specifiers is ignored.
#pragma once
#include <cctype>
#include <map>
#include <string>
#include <vector>

struct adif_log {
    std::map<std::string, std::string> header;
    std::vector<std::map<std::string, std::string>> records;
    bool unfinished = false;  // fields after the last <EOR>
    std::string error;        // "" when the whole text could be read
};

inline std::string adif_upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

inline adif_log adif_read(const std::string& text) {
    adif_log log;
    std::map<std::string, std::string> fields;
    bool in_header = !text.empty() && text[0] != '<';
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        size_t close = text.find('>', i);
        if (close == std::string::npos) {
            log.error = "a specifier without its '>' at " + std::to_string(i);
            return log;
        }
        std::string field = text.substr(i + 1, close - i - 1);
        i = close + 1;
        size_t colon = field.find(':');
        std::string name = adif_upper(field.substr(0, colon));
        if (colon == std::string::npos) {
            if (name == "EOH" && in_header) {
                log.header = fields;
                fields.clear();
                in_header = false;
            } else if (name == "EOR" && !in_header) {
                log.records.push_back(fields);
                fields.clear();
            } else {
                log.error = "<" + field + "> where it does not belong";
                return log;
            }
            continue;
        }
        std::string length = field.substr(colon + 1, field.find(':', colon + 1) - colon - 1);
        if (name.empty() || length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
            log.error = "a specifier that is not NAME:LENGTH: <" + field + ">";
            return log;
        }
        size_t n = std::stoul(length);
        if (i + n > text.size()) {
            log.error = name + " runs past the end of the file";
            return log;
        }
        fields[name] = text.substr(i, n);
        i += n;
    }
    if (in_header) log.error = "a header without <EOH>";
    log.unfinished = !fields.empty();
    return log;
}
