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

/// Where option lines come from. A file that an option names (inputscl:) is looked for in the current
/// folder, then in the folder of the file whose line names it.
enum class LineSource : unsigned char { command_line, input_file, abp_file };

/// What the definitions are (outputmode); the numbers are the ones the traces show.
enum class OutputMode : int {
  replacement = 1,  // the text of the replacement alias column
  chromatic = 2,    // twelve-tone notes
  diatonic = 3,     // natural notes only
  microtonal = 4,   // notes of the scale with fractional accidentals
};

/// Which notes of the PostScript text carry their accidental sign (showacc:).
enum class AccidStyle : int {
  every = 0,    // every note of a definition its sign, the natural's too
  changes = 1,  // only where the key signature and the bar do not already give the pitch
};

/// The program the output is for (processfor); it selects the FOR_PS or FOR_MIDI block.
enum class Target : int { midi = 0, postscript = 1 };

/// No alias column: a list of columns ends at the first entry that is -1.
constexpr std::array<int, 10> k_no_columns = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

/// The frequency of MIDI note 60 (middle C) with A at 440 Hz: midi2freq(60, 440.0).
constexpr double k_middle_c_hz = 261.62556530059862;
/// The frequency of MIDI note 62 (D above middle C) with A at 440 Hz: midi2freq(62, 440.0).
constexpr double k_d4_hz = 293.66476791740757;
/// The just fifth 3/2 in cents: interv2cents(1.5).
constexpr double k_fifth_cents = 701.95500086538743;

/// Every program-wide setting of tonvelt: what was asked (option keywords, switches, the scale lines)
/// and what prepare() derives from it. The member initialisers are the defaults of a run; what the
/// run builds for itself is apart, in RunState (settings/runstate.h). main owns the one instance and
/// passes it where it is needed.
struct Settings {
  // Tuning: scale and its source.
  int modulo = 0;
  int force_modulo = 0;
  std::array<double, MAX_SCALE_SIZE> scale{};
  double sclmodulo = 1200.0;
  int scl = -1;
  int equalt = 0;
  int lineart = 0;
  double generator = k_fifth_cents;
  int microtonal = 0;
  int inputscala = 0;
  Text<256> scala_input_file;
  int keymodulation = 0;

  // Tuning: reference frequencies and range.
  double basefreq = k_middle_c_hz;
  int basepitch = 0;
  double a_freq = 440.0;
  int centro = 60;
  std::array<int, 2> ambito{-60, 67};
  int range_given = 0;  // 1 once range: is given; until then the range covers MIDI keys 0 to 127
  std::array<int, 2> range{-60, 67};  // the range in force, computed by prepare from ambito or the scale
  int amin = 48;
  int amax = 72;
  int transp = 0;

  // Notation and spelling.
  OutputMode outputmode = OutputMode::chromatic;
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
  std::array<int, 10> indalias = k_no_columns;
  std::array<int, 10> abcalias = k_no_columns;
  std::array<int, 10> sagittalias = k_no_columns;
  Text<64> skipstring{"."};
  Text<8> up{"'"};
  Text<8> down{","};
  int fix_updown = 1;
  int oitavanum = 0;
  int oitavasep = 1;
  char oitavasepchar = '.';
  Text<8> leftd{"["};
  Text<8> rightd{"]"};
  std::array<Text<64>, 2> comment{Text<64>("{"), Text<64>("}")};
  Text<256> sname;

  // Files, run choices and diagnostics.
  int inputfromfile = 0;
  Text<256> infile;
  int outputtofile = 0;
  Text<256> outfile;
  int inputabpfile = 0;
  Text<256> abpfile;
  Target processfor = Target::midi;
  int procsag = 0;
  int procmac = 1;
  int embed_sagittal_fmt = 0;
  int embed_maqam_fmt = 0;  // maqamfont: the font of the makam, maqam and dastgah accidentals in PostScript
  int easysag = 0;
  int inspect = 0;
  int unknownrefs = 1;    // references that match no definition: 0 not reported, 1 warned of, 2 an error
  int chordchannels = 1;  // chordchannels: for MIDI, chords whose notes need two bends get chord channels (0:
                          // kept as written)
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
  AccidStyle showacc = AccidStyle::every;  // showacc: every or changes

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

  // Sagittal notation. The approximation tuning (sag_*) starts as the main tuning's defaults.
  Text<4> sagittal_base{"D"};
  double sagittal_basefreq = k_d4_hz;
  std::array<int, 2> sagoctave{5, 0};
  int usingsagittalalias = 0;
  int avoidmixedsag = 1;
  int sagittal2scale = 0;
  int sag_equalt = 0;
  int sag_lineart = 0;
  int sag_modulo = 0;
  double sag_sclmodulo = 1200.0;
  double sag_generator = k_fifth_cents;
};

}  // namespace tnv
