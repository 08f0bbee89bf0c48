#pragma once

#include <cstdio>
#include <string>

#include "preprocess/expand.h"
#include "preprocess/pslimit.h"
#include "preprocess/unknownrefs.h"
#include "settings/settings.h"

namespace tnv {

/// The keyword of the directive that includes a file.
constexpr char k_include_keyword[] = "include:";

/// What reads the text of an included file besides the output. limit, when given, follows it on
/// its way to abcm2ps; unknown, when given, is told of its references that index does not define
/// (the text itself is copied as it stands).
struct IncludeReaders {
  PsAccidentalLimit* limit = nullptr;
  UnknownRefs* unknown = nullptr;
  const MacroIndex* index = nullptr;
};

/// Handles an include: command of an abp directive (the line trimmed and cut at its end in place);
/// 1 when the line was one, else 0. A name that the current folder does not hold is looked for
/// beside the abp file. The input stream is not used.
int get_proc_command(const Settings& s, std::string& line, FILE* in, FILE* out,
                     const IncludeReaders& readers = {});

/// Copies the named file into out between two comment lines, showing it to readers; 0 when it cannot
/// be opened.
int includefile(const Settings& s, FILE* out, const char* name, const IncludeReaders& readers = {});

}  // namespace tnv
