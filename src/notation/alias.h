#pragma once

#include <array>
#include <string>

#include "settings/settings.h"

namespace tnv {

/// Resolves the name of degree d in the alias column, with the marks or number of its period.
/// out is empty when the column has no name; returns the number of words on the degree's line
/// (-1 for a line without words).
int alias(const Settings& s, std::string& out, int d, int column);

/// The columns that define names: indalias completed with the ABC and Sagittal columns, column 1
/// when none is given.
std::array<int, 10> defining_columns(const Settings& s);

/// Completes indalias with the ABC and Sagittal columns and sets usingsagittalalias.
int syncalias(Settings& s);

}  // namespace tnv
