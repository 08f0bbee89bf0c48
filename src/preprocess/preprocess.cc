#include "preprocess/preprocess.h"

#include <memory>
#include <vector>

#include "common/fatal.h"
#include "common/lineio.h"
#include "common/notice.h"
#include "common/outfile.h"
#include "notation/alias.h"
#include "options/options.h"
#include "options/prepare.h"
#include "preprocess/accidpass.h"
#include "preprocess/chordchannels.h"
#include "preprocess/expand.h"
#include "preprocess/include.h"
#include "preprocess/pslimit.h"
#include "preprocess/tablekeys.h"
#include "preprocess/unknownrefs.h"
#include "sagfont/maqamfont.h"
#include "sagfont/sagfont.h"
#include "sagittal/sagmacro.h"
#include "sagittal/sagtext.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

constexpr std::string_view k_directive = "%%tonvelt:";

// The comment lines at the head of the preprocessed text, the font of the makam, maqam and dastgah
// accidentals and the Sagittal font when asked for. True when the Sagittal font was written.
bool write_head(const Settings& s, FILE* out, Target target) {
  std::fprintf(out, "#\n# File preprocessed by tonvelt %s\n#\n", k_notice);
  if (s.embed_maqam_fmt && target == Target::postscript) output_maqam_fmt(out);
  if (s.procsag && target == Target::postscript && s.embed_sagittal_fmt) {
    report("EMBEDDING SAGITTAL TYPE 3 FONT\n");
    output_sagittal_fmt(out);
    return true;
  }
  return false;
}

// Warns of a directive that is neither an option nor an include: command but looks like one (a
// misspelt keyword, a value that cannot be read), at its file and line; it is ignored.
void warn_unused_directive(const RefSource& abp, const std::string& option) {
  const std::string problem = option_problem(option, k_include_keyword);
  if (!problem.empty())
    report("\nWARNING: %s:%ld: the directive is ignored: %s\n\n", abp.name.c_str(), abp.line,
           problem.c_str());
}

// Applies the option text of a directive line: an option, else perhaps an include: command. The
// tuning is rebuilt either way, so the directive holds for the lines after it.
// An included file is shown to limit, when there is one, and its references to unknown.
// Returns false when the directive was an option, true when it may have included a file.
bool apply_directive(Settings& s, RunState& r, std::string& option, FILE* in, FILE* out,
                     PsAccidentalLimit* limit, const MacroIndex& index, UnknownRefs& unknown,
                     const RefSource& abp) {
  const LineSource line_source = r.reader.line_source;
  r.reader.line_source = LineSource::abp_file;
  const int was_option = get_option(s, r.reader, option);
  r.reader.line_source = line_source;
  prepare(s, r);
  if (was_option) return false;
  // Included text is copied as it stands; its references are only looked up, so that the unknown
  // ones are reported at their own file and line.
  const bool looked_up = s.unknownrefs > 0 && (s.procmac || s.procsag);
  if (!get_proc_command(s, option, in, out, {limit, looked_up ? &unknown : nullptr, &index}))
    warn_unused_directive(abp, option);
  return true;
}

// PostScript code forms are drawn by the Sagittal font alone: without it abcm2ps writes a score that
// no PostScript interpreter can draw.
void warn_codeforms_without_font(std::string_view text, bool& warned) {
  if (warned || !has_ps_codeform(text)) return;
  warned = true;
  report(
      "\nWARNING: Sagittal accidentals are written for PostScript without the Sagittal font, and the\n"
      "         score cannot be drawn without it: embed the font with -e (or use -E), or typeset with\n"
      "         abcm2ps -F sagittal.fmt (installed as share/tonvelt/sagittal.fmt).\n\n");
}

// The format line that reads the Sagittal font from its file, as the test file writes it.
constexpr std::string_view k_font_format_line = "%%format sagittal.fmt";

// True when the line (white space around it aside) is the format line of the Sagittal font.
bool is_font_format_line(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && is_space(static_cast<unsigned char>(line[first]))) first++;
  size_t last = line.size();
  while (last > first && is_space(static_cast<unsigned char>(line[last - 1]))) last--;
  return line.substr(first, last - first) == k_font_format_line;
}

// Why the text needs no format file of the Sagittal font: the font is embedded, or the font Maqam
// draws every accidental that tonvelt writes.
enum class FontAbove { none, sagittal, maqam };

// The format line of the Sagittal font, at the end of held from start. Where the text has no need
// of the file it is written as a comment, so that abcm2ps does not look for it; otherwise a folder
// that holds no sagittal.fmt is warned of, with the cure. The warning on code forms without the
// font is then left out.
void font_format_line(std::string& held, size_t start, FontAbove above, bool& warned) {
  if (above == FontAbove::sagittal) {
    held.replace(start, std::string::npos,
                 "% (tonvelt) The Sagittal font is embedded above: %%format sagittal.fmt left out");
    return;
  }
  if (above == FontAbove::maqam) {
    held.replace(start, std::string::npos,
                 "% (tonvelt) The font Maqam above draws the accidentals: %%format sagittal.fmt left out");
    return;
  }
  const bool was_warned = warned;
  warned = true;
  FILE* file = std::fopen("sagittal.fmt", "r");
  if (file) {
    std::fclose(file);
    return;
  }
  if (was_warned) return;
  report(
      "\nWARNING: The text reads the Sagittal font with %%%%format sagittal.fmt, and this folder holds\n"
      "         no sagittal.fmt: abcm2ps will fail to read it. Embed the font with -e (or use -E), or\n"
      "         typeset with abcm2ps -D PREFIX/share/tonvelt, the folder the font is installed in\n"
      "         (PREFIX is /usr/local unless the installation chose another).\n\n");
}

// Appends the text line after macro expansion and the Sagittal rewrites to held; text is scratch
// storage. References left as written are told to unknown: by the expansion, or with Sagittal
// processing on by the Sagittal rewrite, which sees what the expansion left. Where they give the
// same text, both are done in one pass over the line. With notes, the values put in held as they
// stand that are notes are told there; it is emptied otherwise.
void build_text_line(const Settings& s, RunState& r, const MacroIndex& index, std::string_view line,
                     std::string& held, std::string& text, UnknownRefs& unknown, const SagittalRefs& sagittal,
                     std::vector<PlacedNote>* notes) {
  if (notes) notes->clear();
  if (!s.procsag) {
    if (s.procmac && notes)
      expand_macros_placing_notes(s, index, line, held, &unknown, *notes);
    else if (s.procmac)
      expand_macros(s, index, line, held, &unknown);
    else
      held.append(line);
    return;
  }
  if (s.procmac && converts_in_one_pass(s, index)) {
    // Code forms need an accidental sign right before a "/"; the one pass knows when there is none.
    const size_t start = held.size();
    if (!expand_macros_and_sagittal(s, r, index, line, held, sagittal)) return;
    text.assign(held, start);
    held.resize(start);
  } else {
    text.clear();
    if (s.procmac)
      expand_macros_before_sagittal(s, index, line, text, unknown);
    else
      text.assign(line);
    sagittalprocmac(s, r, text, sagittal.target, sagittal.replacement_name, &sagittal.left_as_written,
                    &sagittal.notes);
  }
  // Code-form accidentals become fractional ones for MIDI; for PostScript the font draws them, but
  // only in their "^" and "_" forms.
  if (sagittal.target == Target::midi)
    sagittalprocabc(s, r.sagittal, text);
  else
    sagittal_ps_codeforms(text);
  held.append(text);
}

// The keywords of the tables the run writes, as the warning names them.
std::string table_keywords(const Settings& s) {
  if (s.timidity && s.snt) return "`timidity:', `snt:'";
  return s.timidity ? "`timidity:'" : "`snt:'";
}

}  // namespace

bool directive_option(std::string_view line, std::string& option) {
  size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  if (line.substr(i, k_directive.size()) != k_directive) return false;
  const size_t after = i + k_directive.size();
  // The prefix alone, or followed by white space only, makes a text line.
  size_t j = after;
  while (j < line.size() && is_space(static_cast<unsigned char>(line[j]))) j++;
  if (j == line.size()) return false;
  // The character after the colon is dropped, whatever it is.
  option.assign(line.substr(after + 1));
  return true;
}

int preprocess(Settings& s, RunState& r, FILE* in, FILE* out, Target target) {
  const bool font = write_head(s, out, target);
  const bool maqam = s.embed_maqam_fmt && target == Target::postscript;
  bool warned = font || target != Target::postscript;
  // The macro table is complete before preprocessing starts.
  MacroIndex index(r.macros);
  UnknownRefs unknown(s, r.macros, index);
  const LeftAsWritten left_as_written = [&unknown](std::string_view text, size_t open,
                                                   std::string_view content) {
    unknown.missed(text, open, content);
  };
  const DegreeName replacement_name = [&s](std::string& name, int d) { alias(s, name, d, s.replace); };
  SagittalNotes notes;
  const SagittalRefs sagittal{target, replacement_name, left_as_written, notes, &unknown};
  RefSource abp;
  abp.name = s.abpfile.view();
  std::string_view line;
  std::string option;
  std::string text;
  // The text for PostScript is followed on its way to abcm2ps, whose limits it may pass.
  std::unique_ptr<PsAccidentalLimit> limit;
  if (target == Target::postscript) limit = std::make_unique<PsAccidentalLimit>();
  // For MIDI, chords whose notes need bends of their own are given channels; a tune body is held
  // until its end for it.
  std::unique_ptr<ChordChannels> chords;
  std::string held_by_chords;
  if (target == Target::midi && s.splitchords) chords = std::make_unique<ChordChannels>(abp.name);
  // The accidental pass follows every line of the PostScript text, so that it knows the key and the
  // bar wherever a directive asks for the style of changes.
  std::unique_ptr<AccidentalPass> accidentals;
  if (target == Target::postscript) accidentals = std::make_unique<AccidentalPass>();
  // The notes that the expansion puts in a line, which the pass takes as read.
  std::vector<PlacedNote> placed_notes;
  // Through a tuning table, notes beyond the 128 MIDI keys are looked for: no table retunes them.
  std::unique_ptr<TableKeys> keys;
  if (target == Target::midi && degrees_are_table_keys(s)) keys = std::make_unique<TableKeys>();
  // Text lines go out in blocks; directives and included files write to out themselves, so what is
  // held goes out before them.
  std::string held;
  constexpr size_t k_out_block = 65536;
  const auto write_held = [&] {
    std::fwrite(held.data(), 1, held.size(), out);
    held.clear();
    // A full disk or a closed pipe ends the run at once.
    check_written(out);
  };
  LineReader reader(in);
  while (reader.next(line)) {
    unknown.start_line(abp, line);
    if (directive_option(line, option)) {
      if (chords) chords->flush(held);
      write_held();
      if (apply_directive(s, r, option, in, out, limit.get(), index, unknown, abp) && accidentals)
        accidentals->text_unseen();
      notes.clear();
      check_written(out);
      // Directive lines add no macros; should the table ever grow, it is indexed again.
      if (index.entries() != r.macros.nmacrodefs) index = MacroIndex(r.macros);
      continue;
    }
    const size_t start = held.size();
    build_text_line(s, r, index, line, held, text, unknown, sagittal, accidentals ? &placed_notes : nullptr);
    if (accidentals) accidentals->line(held, start, s.showacc == AccidStyle::changes, placed_notes);
    if (target == Target::postscript && is_font_format_line(std::string_view(held).substr(start))) {
      // With the font Maqam above and no Sagittal notation written, no accidental of the text
      // asks for the Sagittal font.
      const FontAbove above = font                                         ? FontAbove::sagittal
                              : maqam && !s.procsag && !s.replace_sagittal ? FontAbove::maqam
                                                                           : FontAbove::none;
      font_format_line(held, start, above, warned);
    }
    const std::string_view written = std::string_view(held).substr(start);
    if (s.procsag) warn_codeforms_without_font(written, warned);
    if (limit) limit->line(written);
    if (keys) keys->line(written, abp.line);
    if (!chords) {
      held.push_back('\n');
    } else {
      const bool now = chords->line(written, abp.line, line, held_by_chords);
      if (!held_by_chords.empty() || !now) {
        // What the chords held goes out first, then the line, unless they hold it now.
        if (now) text.assign(written);
        held.resize(start);
        held += held_by_chords;
        held_by_chords.clear();
        if (now) held += text;
      }
      if (now) held.push_back('\n');
    }
    if (held.size() >= k_out_block) write_held();
  }
  if (chords) chords->flush(held);
  write_held();
  if (limit) {
    const std::vector<TuneOverLimit>& named = limit->finish();
    const std::string warning = ps_limit_warning(named, limit->over_count());
    if (!warning.empty()) report("%s", warning.c_str());
  }
  if (chords) {
    const std::string warning = chords->warning().message();
    if (!warning.empty()) report("%s", warning.c_str());
  }
  if (keys) {
    const std::string warning = keys->warning(abp.name, table_keywords(s), s.centro);
    if (!warning.empty()) report("%s", warning.c_str());
  }
  // Unknown references are reported once the whole text is written; as an error, the run ends
  // here and no file is replaced.
  unknown.finish();
  return 1;
}

}  // namespace tnv
