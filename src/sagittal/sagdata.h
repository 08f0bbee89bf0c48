#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/text.h"

namespace tnv {

/// The most characters of a Sagittal name or pitch that are read, and that a canonical name keeps.
constexpr size_t k_sagname_max = 127;

/// One Sagittal (or conventional) accidental: its exact ratio, its size and its ASCII names.
struct SagSymbol {
  int code = 0;
  double num = 1.0;
  double den = 1.0;
  double cents = 0.0;
  Text<16> shortname;
  Text<16> longname;
  Text<16> keyname;
  Text<16> mixedname;
  Text<16> extraname;
};

/// The symbol codes that bound the table.
constexpr int k_sagcodes = 256;
/// The code of a pitch written without accidental.
constexpr int k_sag_noaccid = 32;
/// The code of the natural sign; codes above raise the pitch, codes below lower it.
constexpr int k_sag_natural = 144;

/// Bits of the name fields that a lookup compares.
enum SagNameKind : int {
  k_sag_short = 1,
  k_sag_key = 2,
  k_sag_long = 4,
  k_sag_mixed = 8,
  k_sag_extra = 16,
  k_sag_allnames = 255,
};

/// The table of all 256 symbol codes, indexed by code; built once, never changed.
const std::array<SagSymbol, k_sagcodes>& sagittal();

/// The primes whose tempering temper holds, position by position.
constexpr std::array<int, 11> primes{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};

/// The code of a written ASCII name (a conventional accidental may stand before or after the
/// Sagittal part), comparing the name fields selected by kinds; 0 when no record matches.
int sagasciiname2code(std::string_view name, int kinds);

}  // namespace tnv
