#pragma once

#include <string>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

// The groups of option keywords. Each applies an option line that begins with one of its keywords
// and has the values that keyword needs, and then answers true; otherwise it changes nothing and
// answers false. The table of keywords in options.cc names the group of every keyword.

/// outputfor:, FOR_MIDI:, FOR_PS: (applied even inside a block).
bool block_keywords(Settings& s, OptionReader& r, const std::string& line);
/// echo:, commentmark: (applied before comments are cut).
bool early_keywords(Settings& s, OptionReader& r, const std::string& line);
/// centre:, center:, name:, mod:, size:, range:, transp:, key:, sagittaloct:.
bool range_keywords(Settings& s, OptionReader& r, const std::string& line);
/// alias:, aliasabc:, aliassagittal:.
bool alias_keywords(Settings& s, OptionReader& r, const std::string& line);
/// up:, down:, updown:, fixupdown:, modnum:, modnumsep:, undef:.
bool mark_keywords(Settings& s, OptionReader& r, const std::string& line);
/// chromatic:, diatonic:, microtonal:, replace:, replaceabc:, replacesagittal:, replaceupdn:.
bool mode_keywords(Settings& s, OptionReader& r, const std::string& line);
/// replacenominal:.
bool nominal_keyword(Settings& s, OptionReader& r, const std::string& line);
/// scl:, sclmod:, equaltemp:, lineartemp:, sagittalapprox:.
bool source_keywords(Settings& s, OptionReader& r, const std::string& line);
/// testfile:, inputscl:, den:, basefreq:, afreq:, sagittalbasefreq:, outfreq:.
bool reference_keywords(Settings& s, OptionReader& r, const std::string& line);
/// timidity:, snt:, scala:, scalakbm:.
bool tuning_file_keywords(Settings& s, OptionReader& r, const std::string& line);
/// abcm2ps:, reduction:, psacc:, dumbacc:, defacc:.
bool accidental_keywords(Settings& s, OptionReader& r, const std::string& line);
/// procsag:, procmac:, unknownrefs:, skip:, delim:.
bool process_keywords(Settings& s, OptionReader& r, const std::string& line);

/// Cents of a pitch value; a value that is not a finite number ends the run.
double pitch_value(const std::string& word);

/// Cents of a period: a pitch value that also ends the run when it lies below unison (1/2, -1200.0),
/// which would make the scale run downwards.
double period_value(const std::string& word);

}  // namespace tnv
