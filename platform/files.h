// DOS-style file names ("kestra.ini", "WAV\NAME.WAV") on a case-sensitive file system:
// each part is matched without regard to case, backslashes separate folders. And the
// one way a file is replaced: whole, or not at all.
#pragma once
#include <cstddef>
#include <string>

std::string dos_path(const char* name);  // the existing file's path, or the name as given
// Creates a directory; 1 = created, 0 = it already existed, -1 = failed.
int dos_mkdir(const char* name);
// The lead of a console line marked with the byte 0xF0: "≡ " in a UTF-8 locale.
const char* con_mark();

// A file being replaced. The new contents go into a temporary file beside the file's
// real place (a symlink is followed to what it names), which gets the old file's mode
// and, where the process may, its owner; temporary files that a killed save left in
// that folder are removed first. Only when every byte is written, synced and the
// file closed is it renamed over the old one; on any failure the old file stays as it
// was and `reason` says why in words.
struct new_file {
    int fd;              // the temporary file, -1 when none is open
    std::string target;  // the real path that the commit replaces
    std::string temp;    // the temporary file beside it
    std::string reason;  // why a step failed, "" while none has
};
// Opens the temporary file for `path` (which need not exist yet).
bool file_begin(new_file& f, const char* path);
// Appends bytes; after a failure further writes do nothing and return false.
bool file_write(new_file& f, const void* data, size_t size);
// Syncs, closes and renames over the target; on failure the temporary file is removed.
bool file_commit(new_file& f);
// Removes the temporary file and leaves the target alone.
void file_abandon(new_file& f);
