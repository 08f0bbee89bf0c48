#pragma once

#include <cstdio>

namespace tnv::bv {

/// The whole run of brevolt: the mode comes from the number of arguments; filters in to out.
int run_brevolt(int argc, char** argv, FILE* in, FILE* out);

}  // namespace tnv::bv
