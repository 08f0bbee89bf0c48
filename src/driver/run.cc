#include "driver/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "common/lineio.h"
#include "common/notice.h"
#include "common/outfile.h"
#include "driver/options.h"
#include "output/definitions.h"
#include "output/testfile.h"
#include "preprocess/preprocess.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The switch letter of an argument, or 0 when the argument is an option line.
char switch_of(const char* arg) { return arg[0] == '-' ? (arg[1] ? arg[1] : '?') : 0; }

// Pass 1: the switches that must be known before the input is read. False after -h.
bool first_pass(Settings& s, int argc, char** argv, bool& names_abp) {
  for (int i = 1; i < argc; i++) {
    const char sw = switch_of(argv[i]);
    const char* value = sw && argv[i][1] ? argv[i] + 2 : "";
    switch (sw) {
      case 'h':
        print_help();
        return false;
      case 'i':
        s.infile = value;
        s.inputfromfile = 1;
        break;
      case 'E':
        s.easysag = 1, s.inputfromfile = 1, s.infile = "-";
        s.embed_sagittal_fmt = 1, s.procsag = 1, s.procmac = 0;
        if (!s.outputtofile) s.outfile = "EasyFile.abc", s.outputtofile = 1;
        break;
      case 'I':
        s.inspect = 1;
        break;
      case 'P':
        s.processfor = 1;
        names_abp = true;
        break;
      case 'M':
      case 'p':
        s.processfor = 0;
        names_abp = true;
        break;
      default:
        break;
    }
  }
  return true;
}

// Pass 2: the remaining switches, and every other argument as an option line.
void second_pass(Settings& s, int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char sw = switch_of(argv[i]);
    const char* value = sw && argv[i][1] ? argv[i] + 2 : "";
    switch (sw) {
      case 'E':
      case 'i':
      case 'I':
        break;
      case 'P':
      case 'M':
      case 'p':
        s.abpfile = value;
        s.inputabpfile = 1;
        s.processfor = sw == 'P' ? 1 : 0;
        break;
      case 'e':
        s.embed_sagittal_fmt = 1;
        break;
      case 'o':
        if (value[0] == '-')
          s.outputtofile = 0, s.outfile = "";
        else
          s.outputtofile = 1, s.outfile = value;
        break;
      case 't':
        s.generate_testfile = 1;
        s.testfilename = espacos(value) ? "testfile.abp" : value;
        break;
      case 'S':
        s.procsag = value[0] == '0' ? 0 : 1;
        s.procmac = value[0] == '0' || value[0] == '2' ? 1 : 0;
        break;
      case 0: {
        std::string line = argv[i];
        if (!get_option(s, line)) fatal(-1, "\nERROR: invalid option %s\n\n", argv[i]);
        break;
      }
      default:
        fatal(-1, "\nERROR: invalid option %s\n\n", argv[i]);
    }
  }
}

void default_scale(Settings& s, bool names_abp) {
  if (names_abp)
    set_pythagorean(s);
  else
    set_meantone(s);
}

// Step 4: the tonvelt input from a file, from standard input, or none. Every file read is remembered,
// so that no output of the run replaces it.
void read_input(Settings& s, bool names_abp) {
  if (s.inputfromfile && s.infile == "-") {
    default_scale(s, names_abp);
  } else if (s.inputfromfile) {
    File in(open_input(s.infile.c_str()));
    if (!in)
      fatal(1, "ERROR: Cannot open input (-i) file \"%s\"%s\n\n", s.infile.c_str(),
            folder_reason(errno).c_str());
    if (input(s, in.get()) == 0) fatal(1, "Warning: no input data in %s!!!\n", s.infile.c_str());
  } else {
    note_input(stdin);
    if (input(s, stdin) == 0) {
      report("Warning: no input data!!!\n");
      if (!s.force_modulo) default_scale(s, names_abp);
    }
  }
}

// Writes the test file when one is asked for, then opens the abp file (its failure ends the run).
// The two messages differ: the one for standard output lacks the second dash.
File open_abp(Settings& s, bool to_file) {
  if (s.generate_testfile) output_testfile(s, s.testfilename.c_str());
  File abp(open_input(s.abpfile.c_str()));
  if (abp) return abp;
  const std::string reason = folder_reason(errno);
  if (to_file)
    fatal(-1, "\n\nERROR: Cannot open abp (-p/-M) file \"%s\"%s\n\n", s.abpfile.c_str(), reason.c_str());
  fatal(-1, "\n\nERROR: Cannot open abp (-p/M) file \"%s\"%s\n\n", s.abpfile.c_str(), reason.c_str());
}

// Steps 8 to 10: definitions, test file and preprocessed abp text. The output file is written to a
// temporary that the preprocessed text is appended to; the files replace their names only when all is
// written, and the confirmation of the output file comes last.
void write_outputs(Settings& s) {
  FILE* out = stdout;
  if (s.outputtofile) {
    out =
        open_output(s.outfile.c_str(),
                    format("\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n", s.outfile.c_str()), "");
    if (!out) fatal(-1, "\n\nERROR: Cannot open output (-o) file \"%s\"\n\n", s.outfile.c_str());
  }
  output(s, out);
  check_written(out);
  if (s.inputabpfile) {
    File abp = open_abp(s, s.outputtofile != 0);
    preprocess(s, abp.get(), out, s.processfor);
  }
  if (!s.inputabpfile && s.generate_testfile) output_testfile(s, s.testfilename.c_str());
  commit_outputs();
  if (s.outputtofile) report("OUTPUT FILE GENERATED: `%s'\n", s.outfile.c_str());
}

}  // namespace

void print_help() {
  std::printf("\ntonvelt %s\n\n%s\n", k_notice, k_terms);
  std::printf(
      "Basic usage:\n    tonvelt < infile > outfile\n\nFor more information on usage, please read the file "
      "\"tonvelt.txt\".\n\n");
}

int run_tonvelt(Settings& s, int argc, char** argv) {
  initialize(s);
  // The command line as typed, joined by single spaces.
  std::string line;
  for (int i = 0; i < argc; i++) (line += i ? " " : "") += argv[i];
  s.commandline = line;
  bool names_abp = false;
  if (!first_pass(s, argc, argv, names_abp)) return 0;
  read_input(s, names_abp);
  second_pass(s, argc, argv);
  report("#\n# tonvelt %s\n#\n", k_notice);
  prepare(s);
  write_outputs(s);
  return 0;
}

}  // namespace tnv
