#pragma once

#include <cstdio>
#include <string>

#include "common/chars.h"

namespace tnv {

/// Reads one line, line end included, into s of capacity n; a longer line comes in pieces of n-1
/// characters. Returns s, or nullptr at the end of input.
char* fgetline(char* s, int n, FILE* in);

/// 1 when the low byte of ch is LF or CR.
int iseol(int ch);

/// 1 when every character of s is white space (also for an empty text).
int espacos(const char* s);

/// Reads one whole physical line, line end included, however long it is. False at the end of input.
bool read_line(FILE* in, std::string& line);

/// Cuts s at its first CR and then at its first LF.
void cut_at_eol(std::string& s);
void cut_at_eol(char* s);

}  // namespace tnv
