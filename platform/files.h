// DOS-style file names ("kestra.ini", "WAV\NAME.WAV") on a case-sensitive file system:
// each part is matched without regard to case, backslashes separate folders.
#pragma once
#include <cstdio>
#include <string>

std::string dos_path(const char* name);  // the existing file's path, or the name as given
FILE* dos_fopen(const char* name, const char* mode);
// Creates a directory; 1 = created, 0 = it already existed, -1 = failed.
int dos_mkdir(const char* name);
// The lead of a console line marked with the byte 0xF0: "≡ " in a UTF-8 locale.
const char* con_mark();
