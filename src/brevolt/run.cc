#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "brevolt/brevolt.h"
#include "brevolt/convert.h"
#include "brevolt/settings.h"
#include "common/fatal.h"
#include "common/notice.h"
#include "common/outfile.h"

namespace tnv::bv {

namespace {

constexpr const char* k_help =
    "Usage: brevolt < in.abc > out.abp\n"
    "       brevolt split < in.abc > out.abc\n"
    "\n"
    "brevolt is a filter: it reads ABC tunes on standard input, never from a file\n"
    "named on the command line, and writes them to standard output, one output line\n"
    "per input line.\n"
    "\n"
    "  (no argument)  to_sagittal mode: every note of a tune body becomes a Sagittal\n"
    "                 macro reference such as [#C5], for tonvelt -S1 or -S2\n"
    "  split          split_chords mode: every note gets an explicit accidental and\n"
    "                 chords are split into voice overlays (&); any argument that\n"
    "                 does not begin with \"-\" selects this mode, whatever it says\n"
    "  -h, --help     print this help and stop\n"
    "  --version      print the version and stop\n"
    "\n"
    "The manual: tonvelt.txt in share/doc/tonvelt of the installation (for example\n"
    "/usr/local/share/doc/tonvelt/tonvelt.txt), doc/tonvelt.txt in the source tree;\n"
    "man brevolt.\n";

// -h, --help or --version anywhere on the command line: the text is written and the run ends.
bool answers_request(int argc, char** argv, FILE* out) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fprintf(out, "\nbrevolt %s\n\n%s", k_notice, k_help);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "brevolt %s\n%s", k_notice, k_terms);
      return true;
    }
  }
  return false;
}

// An argument that begins with "-" and is none of the options above was meant as an option that brevolt
// does not have (--to-sagittal, -s): it is refused, with what selects each mode, rather than taken as
// a request for split chords. A lone "-" is no option.
void refuse_unknown_options(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (argv[i][0] == '-' && argv[i][1] != '\0')
      fatal(-1,
            "\nERROR: invalid option %s\n"
            "       brevolt has no options but -h, --help and --version. No argument selects\n"
            "       to_sagittal mode (brevolt < in.abc > out.abp); an argument that does not\n"
            "       begin with \"-\" selects split_chords mode (brevolt split < in.abc > out.abc).\n\n",
            argv[i]);
}

// An argument that names a file was most likely meant as the input: say that it only chose the mode.
void warn_file_argument(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    struct stat st;
    if (std::strcmp(argv[i], "split") == 0 || stat(argv[i], &st) != 0 || S_ISDIR(st.st_mode)) continue;
    report(
        "\nWARNING: brevolt reads standard input only; the argument `%s' selects split mode and is not "
        "read (brevolt split < %s)\n\n",
        argv[i], argv[i]);
    return;
  }
}

}  // namespace

int run_brevolt(int argc, char** argv, FILE* in, FILE* out) {
  if (answers_request(argc, argv, out)) {
    std::fflush(out);
    check_written(out);
    return 0;
  }
  refuse_unknown_options(argc, argv);
  Settings s;
  // Any other argument asks for split chords; what it says does not matter.
  s.to_sagittal = argc > 1 ? 0 : 1;
  s.split_chords = argc > 1 ? 1 : 0;
  warn_file_argument(argc, argv);
  // Standard output appended to the input would be read back without end.
  note_input(in, nullptr);
  // Someone at a terminal learns what is awaited; scripts and pipes see nothing new.
  if (isatty(fileno(in)))
    report("brevolt: reading ABC tunes from the terminal; end them with Ctrl-D (brevolt -h for help)\n");
  // What a failed run has added to a file is taken back; the warnings above are kept where standard
  // error goes to the same file.
  if (out == stdout) mark_standard_output_end();
  abc2macro(s, in, out);
  std::fflush(out);
  check_written(out);
  return 0;
}

}  // namespace tnv::bv
