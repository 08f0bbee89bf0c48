#pragma once

#include <cstdio>

namespace tnv {

/// True when both names lead to the same existing file (same device and inode), a character
/// device such as /dev/null excepted.
bool same_file(const char* a, const char* b);

/// True when the open stream and the named existing file are the same file.
bool same_file(FILE* stream, const char* name);

/// True when the open stream is a regular file (not a terminal, a pipe or a device such as /dev/null).
bool is_regular_file(FILE* stream);

}  // namespace tnv
