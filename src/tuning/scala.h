#pragma once

#include <cstdio>

#include "settings/settings.h"

namespace tnv {

/// Cents of one pitch value in Scala notation: cents when it holds a point, else a ratio p/q or n.
double scl2cents(const char* text);

/// Reads a Scala scale from a stream into scale[0..n] and sclmodulo; returns the number of pitches n.
/// path names the file in messages.
int readscalafile(Settings& s, FILE* in, const char* path);

/// Opens the Scala .scl file and reads it as above (status 1 when it cannot be opened).
int readscalafile(Settings& s, const char* path);

}  // namespace tnv
