#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sagittal/sagdata.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// A Sagittal accidental in code form (^/168C): where its accidental sign and its note letter stand.
struct CodeForm {
  size_t accidental = 0;
  int code = 0;
  size_t nominal = 0;
};

/// The code form whose "/" stands at slash: an accidental sign before it, a decimal number and
/// one more character after it; nothing when the text there is no such form.
std::optional<CodeForm> read_codeform(std::string_view line, size_t slash);

/// True when an accidental sign ("^", "=" or "_") stands right before a "/" somewhere in text, as
/// it does in every code form.
bool has_accidental_slash(std::string_view text);

/// Writes the code forms with "=" (=/134B) as the font draws them: "^" for codes from 144 up,
/// "_" below.
void sagittal_ps_codeforms(std::string& line);

/// True when line holds a code form that only the Sagittal font draws: "^" or "_", a symbol code and a
/// note letter.
bool has_ps_codeform(std::string_view line);

/// Rewrites a Sagittal pitch (at most its first k_sagname_max characters are read) into its canonical order.
/// Returns 1 when text was a Sagittal pitch and has been rewritten, 0 when it is left unchanged.
int normalizesagittal(const Settings& s, std::string& text);

/// Rewrites the code-form Sagittal accidentals of line (^/168C) as fractional ABC accidentals.
int sagittalprocabc(const Settings& s, const SagittalState& sagittal, std::string& line);

}  // namespace tnv
