#pragma once

namespace tnv {

/// The notice that every generated file, the banner and the help text carry.
inline constexpr const char* k_notice = "1.0 - microtonal ABC tools. Copyright (C) 2026 the tonvelt authors.";

/// The terms of use (help text and generated files).
inline constexpr const char* k_terms =
    "This program is free software: you may use, copy, modify and distribute it\n"
    "under the terms of the MIT License (see the file LICENSE). It comes with\n"
    "ABSOLUTELY NO WARRANTY.\n";

}  // namespace tnv
