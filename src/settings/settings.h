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
  /// Number of degrees: size:, mod:, equaltemp:, lineartemp:, else the number of scale lines read.
  int modulo = 0;
  /// 1 when the size is fixed, not taken from the scale lines: size:, mod:, equaltemp:, lineartemp:.
  int force_modulo = 0;
  /// Cents of each degree: scale lines (scl:), equaltemp:, lineartemp:, inputscl:, key: (prepare()).
  std::array<double, MAX_SCALE_SIZE> scale{};
  /// The period in cents: sclmod:, equaltemp:, lineartemp:, or the Scala file of inputscl:.
  double sclmodulo = 1200.0;
  /// Source of the pitches: scl: (a column), equaltemp: and lineartemp: (1000), inputscl: (10000).
  int scl = -1;
  /// 1 for an equal temperament: equaltemp: (lineartemp: clears it).
  int equalt = 0;
  /// Non-zero for a linear temperament, its offset: lineartemp: (equaltemp: clears it).
  int lineart = 0;
  /// The generator in cents of the linear temperament: lineartemp:.
  double generator = k_fifth_cents;
  /// 1 for microtonal spelling: microtonal:, scl:, equaltemp:, lineartemp:, inputscl:, abcm2ps:.
  int microtonal = 0;
  /// 1 when the scale comes from a Scala file: inputscl:.
  int inputscala = 0;
  /// The Scala file to read: inputscl:.
  Text<256> scala_input_file;
  /// Rotation of the scale in degrees: key: (prepare() reduces it modulo the size).
  int keymodulation = 0;

  // Tuning: reference frequencies and range.
  /// Frequency in hertz of degree basepitch: basefreq: (prepare() moves it to degree 0).
  double basefreq = k_middle_c_hz;
  /// The degree whose frequency basefreq gives: the second value of basefreq:.
  int basepitch = 0;
  /// Frequency of A for twelve-tone and MIDI conversions: afreq:.
  double a_freq = 440.0;
  /// MIDI note of degree 0: centre:, center: (prepare() makes it a natural in the diatonic mode).
  int centro = 60;
  /// Lowest and highest degree of the definitions around centro: range:.
  std::array<int, 2> ambito{-60, 67};
  /// 1 once range: is given; until then the range covers MIDI keys 0 to 127: range:.
  int range_given = 0;
  /// The range in force in degrees from degree 0: prepare(), from range: (ambito) or the scale.
  std::array<int, 2> range{-60, 67};
  /// Lowest MIDI note of the range: prepare(), from centro and range.
  int amin = 48;
  /// Highest MIDI note of the range: prepare(), from centro and range.
  int amax = 72;
  /// Transposition in degrees between a definition's name and its pitch: transp:.
  int transp = 0;

  // Notation and spelling.
  /// How degrees are spelled: chromatic:, diatonic:, microtonal:, replace*:, the scale keywords.
  OutputMode outputmode = OutputMode::chromatic;
  /// 1 chromatic, 0 diatonic spelling: chromatic:, diatonic: and every keyword that picks a mode.
  int chroma = 1;
  /// The replacement alias column, -1 for none: replace:, replaceabc:, replacesagittal:.
  int replace = -1;
  /// 1 when the replacement is ABC to normalise: replaceabc: (replace: clears it).
  int replace_abc = 0;
  /// 1 when accidentals leave ABC replacements: replaceabc: with "noaccid".
  int abcnoaccid = 0;
  /// 1 when the replacement is a Sagittal pitch: replacesagittal:.
  int replace_sagittal = 0;
  /// 1 when a Sagittal replacement gets a hiding colon: replacesagittal: with "noaccid".
  int sagittalnoaccid = 0;
  /// 1 when a Sagittal replacement loses its hiding colon: replacesagittal: with "visibleaccid".
  int sagittalvisibleaccid = 0;
  /// 1 when a replacement keeps the degree's octave: replaceupdn:, replaceabc:, replacesagittal:.
  int replace_updown = 0;
  /// Nominal steps per period for the nominal numbers of replacements: replacenominal:.
  int replace_nominal = 0;
  /// Offset in nominals of those numbers: the word of replacenominal:.
  int nominal_offset = 0;
  /// 1 when definitions have an empty body: undef:.
  int undef = 0;
  /// Defining alias columns, -1 ending them: alias:, "all" of aliasabc:/aliassagittal:, syncalias().
  std::array<int, 10> indalias = k_no_columns;
  /// Alias columns of ABC names to normalise: aliasabc:.
  std::array<int, 10> abcalias = k_no_columns;
  /// Alias columns of Sagittal pitch names: aliassagittal:.
  std::array<int, 10> sagittalias = k_no_columns;
  /// The name that stands for an empty column: skip:.
  Text<64> skipstring{"."};
  /// The mark of a period up: up:, updown:.
  Text<8> up{"'"};
  /// The mark of a period down: down:, updown:.
  Text<8> down{","};
  /// 1 when contradictory octave marks cancel in names: fixupdown:.
  int fix_updown = 1;
  /// 1 when the period is shown by a number: modnum: (up:, down:, updown: clear it).
  int oitavanum = 0;
  /// 1 when a separator precedes that number: modnumsep:.
  int oitavasep = 1;
  /// The separator: the character after the number of modnumsep:.
  char oitavasepchar = '.';
  /// The left delimiter of macro names: delim:.
  Text<8> leftd{"["};
  /// The right delimiter of macro names: delim:.
  Text<8> rightd{"]"};
  /// The opening and closing comment marks of the input file: commentmark:.
  std::array<Text<64>, 2> comment{Text<64>("{"), Text<64>("}")};
  /// The name of the tuning: name:.
  Text<256> sname;

  // Files, run choices and diagnostics.
  /// 1 when the input is infile, not standard input: -i, -E.
  int inputfromfile = 0;
  /// The tonvelt input file, "-" for none: -i, -E.
  Text<256> infile;
  /// 1 when the output goes to outfile: -o, -E.
  int outputtofile = 0;
  /// The output file: -o, -E ("EasyFile.abc").
  Text<256> outfile;
  /// 1 when an abp file is preprocessed: -p, -M, -P.
  int inputabpfile = 0;
  /// The abp file: -p, -M, -P.
  Text<256> abpfile;
  /// The program the output is for: outputfor:, -P, -M, -p.
  Target processfor = Target::midi;
  /// 1 when Sagittal notation in the abp file is processed: procsag:, -S, -E.
  int procsag = 0;
  /// 1 when macros in the abp file are expanded: procmac:, -S, -E.
  int procmac = 1;
  /// 1 when the Sagittal font heads the abp text: -e, -E (prepare() clears it but for Sagittal PS).
  int embed_sagittal_fmt = 0;
  /// 1 when the makam, maqam and dastgah font heads PostScript output: maqamfont:.
  int embed_maqam_fmt = 0;
  /// 1 in the easy Sagittal mode: -E.
  int easysag = 0;
  /// 1 for diagnostic traces on standard error: -I.
  int inspect = 0;
  /// References that match no definition: 0 not reported, 1 warned of, 2 an error: unknownrefs:.
  int unknownrefs = 1;
  /// 1 when the notes of chords that need two bends sound on channels of their own for MIDI (chord
  /// channels or overlays), 0 when chords are kept as written: splitchords:.
  int splitchords = 1;
  /// 1 when a test file is written: testfile:, -t.
  int generate_testfile = 0;
  /// The test file: testfile:, -t.
  Text<256> testfilename;
  /// The command line as typed, arguments joined by single spaces: run_tonvelt(), from argv.
  std::string commandline;

  // Tuning-file outputs.
  /// 1 when a Timidity++ frequency table is written: timidity:.
  int timidity = 0;
  /// The Timidity++ file: timidity:.
  Text<256> timidity_file;
  /// 1 when an abc2midi %%MIDI snt file is written: snt:.
  int snt = 0;
  /// The %%MIDI snt file: snt:.
  Text<256> snt_file;
  /// 1 when a Scala .scl file is written: scala:.
  int outscala = 0;
  /// The Scala .scl file: scala:.
  Text<256> scala_file;
  /// 1 when a Scala .kbm keyboard mapping is written: scalakbm:.
  int outscalakbm = 0;
  /// The Scala .kbm file: scalakbm:.
  Text<256> scalakbm_file;
  /// 1 when each definition is followed by its frequency: outfreq: (output() clears it for replace:).
  int outputfreq = 0;

  // Fractional accidentals for abcm2ps.
  /// Parts of a semitone in fractional accidentals: den:, abcm2ps: (at most 256 with it).
  int denominator = 4096;
  /// The denominator abcm2ps accidentals are quantised to, 0 off: abcm2ps: (timidity:, snt: clear it).
  int abcm2ps_den = 0;
  /// Reduction of quantised fractions to whole and half semitones: reduction:.
  int abcm2ps_reduction = 2;
  /// 1 when the eighth-tone PostScript accidentals are written: psacc:.
  int abcm2ps_psacc = 1;
  /// Which notes of the PostScript text carry their accidental sign: showacc:.
  AccidStyle showacc = AccidStyle::every;

  // Accidental macros.
  /// Accidental macros: 0 none, positive defined empty, negative defined as themselves: dumbacc:.
  int accid_dmacros = 0;
  /// The user's accidental macros (63 are used): defacc:.
  std::array<MacroDef, 64> accid_def;
  /// Number of entries of accid_def: defacc:.
  int naccid = 0;

  // Text read from the input.
  /// The scale lines, one per degree: the lines of the input file that are no option.
  std::array<Text<64>, MAX_SCALE_SIZE> aliases;
  /// Lines of echo text (127 are used): echo:.
  std::array<Text<128>, 128> textbuf;
  /// Number of lines of textbuf: echo:.
  int textbuflen = 0;
  /// Option lines of FOR_PS blocks: the lines between FOR_PS: BEGIN and FOR_PS: END.
  std::array<Text<128>, 128> forpsbuf;
  /// Number of lines of forpsbuf: FOR_PS: blocks.
  int forpsbuflen = 0;
  /// Option lines of FOR_MIDI blocks: the lines between FOR_MIDI: BEGIN and FOR_MIDI: END.
  std::array<Text<128>, 128> formidibuf;
  /// Number of lines of formidibuf: FOR_MIDI: blocks.
  int formidibuflen = 0;

  // Sagittal notation. The approximation tuning (sag_*) starts as the main tuning's defaults.
  /// The nominal (A to G) whose frequency sagittal_basefreq gives: sagittalbasefreq:.
  Text<4> sagittal_base{"D"};
  /// Frequency in hertz of the nominal sagittal_base: sagittalbasefreq:.
  double sagittal_basefreq = k_d4_hz;
  /// Reference octave of Sagittal pitch names and an octave offset: sagittaloct:.
  std::array<int, 2> sagoctave{5, 0};
  /// 1 when some alias column is Sagittal: syncalias(), from aliassagittal:.
  int usingsagittalalias = 0;
  /// 1 when a conventional sign alone is drawn as its pure Sagittal equal: no keyword sets it.
  int avoidmixedsag = 1;
  /// 1 when Sagittal symbols are approximated in another tuning: sagittalapprox:.
  int sagittal2scale = 0;
  /// 1 when the approximation tuning is an equal temperament: sagittalapprox: with a size.
  int sag_equalt = 0;
  /// 1 when the approximation tuning is linear: sagittalapprox: with a generator.
  int sag_lineart = 0;
  /// The size of the equal approximation tuning: sagittalapprox:.
  int sag_modulo = 0;
  /// The period in cents of the approximation tuning: the second value of sagittalapprox:.
  double sag_sclmodulo = 1200.0;
  /// The generator in cents of the linear approximation tuning: sagittalapprox:.
  double sag_generator = k_fifth_cents;
};

}  // namespace tnv
