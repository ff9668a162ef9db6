// Where an installed KESTRA keeps its shared files (font.dat and the two kestra.ini
// templates): share/kestra beside the bin/ folder that holds the running program, so that
// an unpacked package works as well as an installed one.
#pragma once
#include <string>

// The shared folder as a full path, or "" when the program does not run from an installed tree.
std::string share_dir();
// `name` in the current folder when it is there, else in the shared folder when it is
// there, else `name` as the current folder would have it.
std::string data_path(const char* name);
