#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Preprocesses the abp text of in into plain ABC on out for the target. Its directive lines change
/// s; its Sagittal notes add to what r has found. Returns 1 when the input is exhausted.
int preprocess(Settings& s, RunState& r, FILE* in, FILE* out, Target target);

/// True when line (without its line end) is a directive line; option then holds its option text:
/// what follows "%%tonvelt:" less its first character.
bool directive_option(std::string_view line, std::string& option);

}  // namespace tnv
