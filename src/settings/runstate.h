#pragma once

#include <array>
#include <string>

#include "common/text.h"
#include "settings/settings.h"

namespace tnv {

/// The settings a scale was last built from; prepare() rebuilds nothing while they stay the same.
struct ScaleOrigin {
  bool valid = false;
  int equalt = 0;
  int lineart = 0;
  int inputscala = 0;
  int force_modulo = 0;
  int modulo = 0;
  int keymodulation = 0;
  double sclmodulo = 0.0;
  double generator = 0.0;
  Text<256> scala_input_file;
};

/// The degrees of the scale in rising order of pitch, which Sagittal notes are snapped to; kept
/// with the scale it was made from and made again when the scale changes.
struct ScaleIndex {
  int modulo = 0;
  bool finite = false;                          // every pitch of the scale is a number
  std::array<double, MAX_SCALE_SIZE> source{};  // the scale it was made from
  std::array<double, MAX_SCALE_SIZE> cents{};   // the pitches, rising
  std::array<int, MAX_SCALE_SIZE> degree{};     // the degree of each pitch
};

/// What prepare() remembers from one call to the next, so that it rebuilds nothing that has not
/// changed. Nothing else reads or writes it.
struct PrepareMemo {
  /// The scale before the rotation for key:, so that the rotation is applied once however often
  /// prepare() runs; source_kept is false until prepare() has filled it from scale.
  std::array<double, MAX_SCALE_SIZE> source_scale{};
  bool source_kept = false;
  ScaleOrigin scale_origin;
  /// The output and input file names prepare() last found to be different files.
  std::string checked_files;
  /// The last period prepare() found large enough to make a scale of (0 until one is).
  double checked_period = 0.0;
  /// What the default range was last computed from, and whether its warning has been given.
  std::array<double, 5> range_origin{};
  std::array<int, 30> range_columns{};
  bool range_kept = false;
  bool range_warned = false;
};

/// The macro table: every macro the definitions make, name (without delimiters) and value. Filled
/// through add_macrodef (output/definitions), which ends the run at 4095 entries; read by the test
/// file and the preprocessor.
struct MacroTable {
  std::array<MacroDef, 4096> macrodef;
  int nmacrodefs = 0;
};

/// The distinct signed numerators of the fractional accidentals written so far, for the PostScript
/// accidentals. Filled through storenumerator (tuning/pitch), which drops the 513th with a message.
struct NumeratorTable {
  std::array<int, 512> numerators{};
  int nnumerators = 0;
};

/// What the Sagittal notes are made with and what making them has found.
struct SagittalState {
  /// The tempering of each of the primes 2 to 31 in the current or the approximation tuning, in
  /// cents; set by prepare_sagittal.
  std::array<double, 11> temper{};
  /// Signed error in cents of the worst snap of a Sagittal note to the scale.
  double maxerr = 0.0;
  /// The scale in rising order for snapping Sagittal notes, made again when the scale changes.
  ScaleIndex sag_scale_index;
};

/// Where the option reader stands: the FOR_PS and FOR_MIDI blocks and the source of the lines.
struct OptionReader {
  /// 1 while the input is inside a FOR_PS or FOR_MIDI block (FOR_PS:/FOR_MIDI: BEGIN, END).
  int ignore = 0;
  /// The block being stored: 0 FOR_PS, 1 FOR_MIDI.
  int whichbuf = 0;
  /// 1 while prepare() replays a stored block: its lines are applied, not stored again.
  int replaying = 0;
  /// Rows of each block whose echo: or defacc: line has already added its entry in this run.
  std::array<bool, 128> forps_accumulated{};
  std::array<bool, 128> formidi_accumulated{};
  /// The source of the option lines being applied now, and of each stored row of the blocks.
  LineSource line_source = LineSource::command_line;
  std::array<LineSource, 128> forpsbuf_source{};
  std::array<LineSource, 128> formidibuf_source{};
};

/// What the run builds for itself: tables, caches and results that no keyword or switch sets. main
/// owns the one instance beside the Settings and passes it (or the part needed) down.
struct RunState {
  MacroTable macros;
  NumeratorTable fractions;
  SagittalState sagittal;
  OptionReader reader;
  PrepareMemo memo;
};

}  // namespace tnv
