#pragma once

#include <cstdio>

#include "driver/settings.h"

namespace tnv {

/// Cents of one pitch value in Scala notation: cents when it holds a point, else a ratio p/q or n.
double scl2cents(const char* text);

/// Reads a Scala .scl file into scale[0..n] and sclmodulo; returns the number of pitches n.
int readscalafile(Settings& s, const char* path);

}  // namespace tnv
