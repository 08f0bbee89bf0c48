// Feeds arbitrary bytes to the tonvelt input reader (every line through get_option), then its first
// line to get_option as a command-line argument, then builds the scale and writes the definitions,
// the tuning files and the test file as a run does. Fatal errors are expected outcomes; a number
// that is not finite in any of the files, or anything else, is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "common/outfile.h"
#include "fuzz/fuzz_common.h"
#include "options/options.h"
#include "options/prepare.h"
#include "output/definitions.h"
#include "output/testfile.h"
#include "output/tuningfiles.h"
#include "tuning/scale.h"

namespace {

// One scratch file that every side file of every input is written to, removed at the end.
class ScratchFile {
 public:
  ScratchFile() {
    char name[] = "/tmp/tonvelt-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    m_path = name;
  }
  ~ScratchFile() { std::remove(m_path.c_str()); }
  const char* path() const { return m_path.c_str(); }
  void empty() const {
    if (FILE* f = std::fopen(path(), "w")) std::fclose(f);
  }
  /// What was written, with the file's own name (which headers show) left out.
  std::string text() const {
    std::string t;
    if (FILE* f = std::fopen(path(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) t.append(buf, n);
      std::fclose(f);
    }
    for (size_t at = t.find(m_path); at != std::string::npos; at = t.find(m_path, at))
      t.erase(at, m_path.size());
    return t;
  }

 private:
  std::string m_path;
};

// Writes each tuning file and the test file through the same paths as a run, into the scratch
// file, and checks what was written.
void write_side_files(tnv::Settings& s, const tnv::RunState& r, const std::string& input) {
  static const ScratchFile scratch;
  auto check = [&](auto write) {
    scratch.empty();
    write();
    // A side file replaces the scratch file when the run commits.
    tnv::commit_outputs();
    tnv::fuzz::check_finite(input, scratch.text());
  };
  check([&] { s.timidity_file = scratch.path(), tnv::output_timidity(s); });
  check([&] { s.snt_file = scratch.path(), tnv::output_snt(s); });
  check([&] { s.scala_file = scratch.path(), tnv::output_scala(s); });
  check([&] { s.scalakbm_file = scratch.path(), tnv::output_scalakbm(s); });
  check([&] { tnv::output_testfile(s, r.macros, scratch.path()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(tnv::fuzz::as_text(data, size));
  if (tnv::fuzz::names_special_files(text)) return 0;
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  tnv::RunState& r = tnv::fuzz::fresh_run();
  FILE* in = tnv::fuzz::read_stream(text);
  if (!in) return 0;
  try {
    if (tnv::input(s, r.reader, in) == 0 && !s.force_modulo) tnv::set_meantone(s, r.memo);
    std::string line = text.substr(0, text.find('\n'));
    tnv::get_option(s, r.reader, line);
    tnv::prepare(s, r);
    // The definitions would write the side files the input names, wherever that is.
    if (!tnv::fuzz::asks_for_side_files(text)) {
      tnv::fuzz::MemoryOutput out;
      tnv::output(s, r, out.file());
      tnv::fuzz::check_finite(text, out.text());
    }
    write_side_files(s, r, text);
  } catch (const tnv::FatalError&) {
    tnv::discard_outputs();
  }
  std::fclose(in);
  return 0;
}
