#include "preprocess/include.h"

#include <cerrno>
#include <string_view>

#include "common/cursor.h"
#include "common/fatal.h"
#include "common/fileid.h"
#include "common/lineio.h"
#include "common/outfile.h"

namespace tnv {

namespace {

// Writes text to out and shows it to limit, when there is one.
void put_text(FILE* out, PsAccidentalLimit* limit, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (limit) limit->text(text);
}

// Copies in to out line by line, line ends included, so that the copy stays byte for byte, and
// tells readers.unknown of the references of each line, found at their own file and line.
void copy_lines(const Settings& s, FILE* in, const char* name, const IncludeReaders& readers, FILE* out) {
  RefSource source;
  source.included = true;
  source.name = name;
  std::string line;
  std::string scratch;
  while (read_line(in, line)) {
    put_text(out, readers.limit, line);
    cut_at_eol(line);
    readers.unknown->start_line(source, line);
    scratch.clear();
    expand_macros(s, *readers.index, line, scratch, readers.unknown);
  }
}

}  // namespace

int get_proc_command(const Settings& s, std::string& line, FILE*, FILE* out, const IncludeReaders& readers) {
  if (espacos(line.c_str())) return 0;
  size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  line.erase(0, i);
  cut_at_eol(line);
  Cursor c(line);
  std::string name;
  if (!c.keyword(k_include_keyword) || !c.rest(name)) return 0;
  report("\n\n%s\n\n", name.c_str());
  // Not in the current folder: perhaps beside the abp file.
  const std::string path = input_near(name.c_str(), s.inputabpfile ? s.abpfile.c_str() : "");
  if (includefile(s, out, path.c_str(), readers) && s.inspect)
    report("INCLUDED FILE OPENED: `%s'\n", path.c_str());
  return 1;
}

int includefile(const Settings& s, FILE* out, const char* name, const IncludeReaders& readers) {
  // A file that is being written cannot be read back into itself, and an output file that does not
  // exist yet has nothing to give. An output file that exists is read as it was; the run then ends
  // without replacing it, since it is one of its inputs. A tuning file or test file that this run has
  // written is included as written.
  if (same_file(out, name) || is_new_output(name)) {
    report("\nERROR: includefile() cannot include the output file `%s'\n\n", name);
    return 0;
  }
  FILE* in = open_input(name);
  if (!in) {
    report("\nERROR: includefile() could not open `%s'%s\n\n", name, system_reason(errno).c_str());
    return 0;
  }
  put_text(out, readers.limit, format("%% (tonvelt) File `%s' included below:\n", name));
  if (readers.unknown && readers.index) {
    copy_lines(s, in, name, readers, out);
  } else {
    char buf[8192];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) put_text(out, readers.limit, {buf, got});
  }
  put_text(out, readers.limit, format("%% (tonvelt) File `%s' included above.\n", name));
  std::fclose(in);
  return 1;
}

}  // namespace tnv
