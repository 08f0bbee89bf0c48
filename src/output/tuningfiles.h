#pragma once

#include <cstdio>

#include "settings/settings.h"

namespace tnv {

/// Writes the Timidity++ frequency table: the frequency of each MIDI note in thousandths of a hertz.
void write_timidity(const Settings& s, FILE* out);

/// Writes the abc2midi single-note-tuning commands of the 128 MIDI notes.
void write_snt(const Settings& s, FILE* out);

/// Writes the Scala .scl file of the scale; name is the file's name, shown in its header.
void write_scala(const Settings& s, FILE* out, const char* name);

/// Writes the Scala .kbm keyboard mapping (identity mapping, period as formal octave).
void write_scalakbm(const Settings& s, FILE* out, const char* name);

/// Writes timidity_file; 0 when written; a file that cannot be written ends the run.
int output_timidity(const Settings& s);

/// Writes snt_file; 0 when written; a file that cannot be written ends the run.
int output_snt(const Settings& s);

/// Writes scala_file; 0 when written; a file that cannot be written ends the run.
int output_scala(const Settings& s);

/// Writes scalakbm_file; 0 when written; a file that cannot be written ends the run.
int output_scalakbm(const Settings& s);

}  // namespace tnv
