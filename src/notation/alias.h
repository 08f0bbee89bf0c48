#pragma once

#include <string>

#include "settings/settings.h"

namespace tnv {

/// Resolves the name of degree d in the alias column, with the marks or number of its period.
/// out is empty when the column has no name; returns the number of words on the degree's line
/// (-1 for a line without words).
int alias(const Settings& s, std::string& out, int d, int column);

/// Completes indalias with the ABC and Sagittal columns and sets usingsagittalalias.
int syncalias(Settings& s);

}  // namespace tnv
