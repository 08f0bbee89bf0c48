#pragma once

#include <array>
#include <string>

#include "common/text.h"

namespace tnv {

/// The largest number of scale degrees.
constexpr int MAX_SCALE_SIZE = 1200;

/// A macro or accidental definition: name (without delimiters) and value.
struct MacroDef {
  Text<64> name;
  Text<64> value;
};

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

/// Where option lines come from. A file that an option names (inputscl:) is looked for in the current
/// folder, then in the folder of the file whose line names it.
enum class LineSource : unsigned char { command_line, input_file, abp_file };

/// Every program-wide setting of tonvelt, with the defaults that initialize() stores.
/// main owns the one instance and passes it where it is needed.
struct Settings {
  // Tuning: scale and its source.
  int modulo = 0;
  int force_modulo = 0;
  std::array<double, MAX_SCALE_SIZE> scale{};
  double sclmodulo = 1200.0;
  int scl = -1;
  int equalt = 0;
  int lineart = 0;
  double generator = 0.0;
  int microtonal = 0;
  int inputscala = 0;
  Text<256> scala_input_file;
  int keymodulation = 0;
  // The scale before the rotation for key:, so that the rotation is applied once however often
  // prepare() runs; source_kept is false until prepare() has filled it from scale.
  std::array<double, MAX_SCALE_SIZE> source_scale{};
  bool source_kept = false;
  ScaleOrigin scale_origin;
  // The output and input file names prepare() last found to be different files.
  std::string checked_files;

  // Tuning: reference frequencies and range.
  double basefreq = 0.0;
  int basepitch = 0;
  double a_freq = 440.0;
  double freq = 0.0;
  int centro = 60;
  std::array<int, 2> ambito{-60, 67};
  int amin = 48;
  int amax = 72;
  int transp = 0;

  // Notation and spelling.
  int outputmode = 2;
  int chroma = 1;
  int replace = -1;
  int replace_abc = 0;
  int abcnoaccid = 0;
  int replace_sagittal = 0;
  int sagittalnoaccid = 0;
  int sagittalvisibleaccid = 0;
  int replace_updown = 0;
  int replace_nominal = 0;
  int nominal_offset = 0;
  int undef = 0;
  std::array<int, 10> indalias{};
  std::array<int, 10> abcalias{};
  std::array<int, 10> sagittalias{};
  Text<64> skipstring;
  Text<8> up;
  Text<8> down;
  int fix_updown = 1;
  int oitavanum = 0;
  int oitavasep = 1;
  char oitavasepchar = '.';
  Text<8> leftd;
  Text<8> rightd;
  std::array<Text<64>, 2> comment;
  Text<256> sname;

  // Files, run choices and diagnostics.
  int inputfromfile = 0;
  Text<256> infile;
  int outputtofile = 0;
  Text<256> outfile;
  int inputabpfile = 0;
  Text<256> abpfile;
  int processfor = 0;
  int procsag = 0;
  int procmac = 1;
  int embed_sagittal_fmt = 0;
  int easysag = 0;
  int inspect = 0;
  int unknownrefs = 1;  // references that match no definition: 0 not reported, 1 warned of, 2 an error
  int generate_testfile = 0;
  Text<256> testfilename;
  std::string commandline;

  // Tuning-file outputs.
  int timidity = 0;
  Text<256> timidity_file;
  int snt = 0;
  Text<256> snt_file;
  int outscala = 0;
  Text<256> scala_file;
  int outscalakbm = 0;
  Text<256> scalakbm_file;
  int outputfreq = 0;

  // Fractional accidentals for abcm2ps.
  int denominator = 4096;
  int abcm2ps_den = 0;
  int abcm2ps_reduction = 2;
  int abcm2ps_psacc = 1;
  std::array<int, 512> numerators{};
  int nnumerators = 0;

  // Accidental macros.
  int accid_dmacros = 0;
  std::array<MacroDef, 64> accid_def;
  int naccid = 0;

  // Text buffers filled while reading the input.
  std::array<Text<64>, MAX_SCALE_SIZE> aliases;
  std::array<Text<128>, 128> textbuf;
  int textbuflen = 0;
  std::array<Text<128>, 128> forpsbuf;
  int forpsbuflen = 0;
  std::array<Text<128>, 128> formidibuf;
  int formidibuflen = 0;
  int ignore = 0;
  int whichbuf = 0;  // belongs to get_option: the block being stored, 0 FOR_PS, 1 FOR_MIDI

  // Macro table.
  std::array<MacroDef, 4096> macrodef;
  int nmacrodefs = 0;

  // Sagittal notation.
  Text<4> sagittal_base;
  double sagittal_basefreq = 0.0;
  std::array<int, 2> sagoctave{5, 0};
  int usingsagittalalias = 0;
  int avoidmixedsag = 1;
  int sagittal2scale = 0;
  int sag_equalt = 0;
  int sag_lineart = 0;
  int sag_modulo = 0;
  double sag_sclmodulo = 1200.0;
  double sag_generator = 0.0;
  std::array<double, 11> temper{};
  double maxerr = 0.0;  // signed error in cents of the worst snap of a Sagittal note to the scale
  ScaleIndex sag_scale_index;

  // Run bookkeeping that the options and the run sequence share (not user settings).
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

/// Stores every default; called once by main before the command line is looked at.
int initialize(Settings& s);

}  // namespace tnv
