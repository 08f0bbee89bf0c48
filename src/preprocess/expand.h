#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preprocess/accidpass.h"
#include "preprocess/macroindex.h"
#include "sagittal/sagmacro.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

class UnknownRefs;

/// What a preprocessing run with Sagittal references needs to convert them: the target, how degrees
/// are named in the literal mode, who is told of references left as written, and the notes made so far.
struct SagittalRefs {
  Target target;
  const DegreeName& replacement_name;
  const LeftAsWritten& left_as_written;
  SagittalNotes& notes;
  UnknownRefs* unknown = nullptr;  // told of degree names outside the range before they are converted
};

/// Appends line to out with every macro reference between leftd and rightd replaced by its value.
/// Unknown names are copied as text, and unknown is told of them when given; values are never
/// scanned again.
void expand_macros(const Settings& s, const MacroIndex& index, std::string_view line, std::string& out,
                   UnknownRefs* unknown = nullptr);

/// Like expand_macros, and notes is set to the values put in out that are notes, with their places
/// in out, for the accidental pass to take as read (the first few thousand of a line).
void expand_macros_placing_notes(const Settings& s, const MacroIndex& index, std::string_view line,
                                 std::string& out, UnknownRefs* unknown, std::vector<PlacedNote>& notes);

/// Like expand_macros, for a line whose Sagittal references are converted next: unknown is told only
/// of the names that are degree names outside the range.
void expand_macros_before_sagittal(const Settings& s, const MacroIndex& index, std::string_view line,
                                   std::string& out, UnknownRefs& unknown);

/// True when expand_macros_and_sagittal gives the same text as expand_macros and sagittalprocmac
/// one after the other: the delimiters are single characters, and no value holds one of them, a
/// quote, a percent sign or a backslash (so that text with values put in it has its references,
/// annotations and comments where the text itself had them).
bool converts_in_one_pass(const Settings& s, const MacroIndex& index);

/// Like expand_macros, and a reference whose name the table does not know is converted as a Sagittal
/// pitch, as sagittalprocmac would convert it in the expanded line; references left as written are
/// told to sagittal.left_as_written at their place in line. Only where converts_in_one_pass holds.
/// Returns false when the text appended holds no accidental sign right before a "/" (and so no code
/// form); true when it may.
bool expand_macros_and_sagittal(const Settings& s, RunState& r, const MacroIndex& index,
                                std::string_view line, std::string& out, const SagittalRefs& sagittal);

}  // namespace tnv
