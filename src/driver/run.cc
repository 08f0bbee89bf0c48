#include "driver/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "common/filename.h"
#include "common/lineio.h"
#include "common/notice.h"
#include "common/outfile.h"
#include "options/options.h"
#include "options/prepare.h"
#include "output/definitions.h"
#include "output/testfile.h"
#include "preprocess/preprocess.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

// The help text after its first part: the switches, the option lines and where the manual is.
constexpr const char* k_usage =
    "Usage: tonvelt [switches] [option lines]\n"
    "\n"
    "A switch takes its value right after its letter, with no blank: -ituning.txt,\n"
    "not -i tuning.txt. Every other argument is an option line, applied as if it\n"
    "stood in the input file; quote it for the shell when it holds a blank:\n"
    "'equaltemp: 19'. The input (a file given with -i, else standard input) holds\n"
    "option lines, keyword: values, and one scale line per degree with its names.\n"
    "\n"
    "  -h, --help   print this help and stop\n"
    "  --version    print the version and stop\n"
    "  -iFILE       read the input from FILE; -i- reads none (built-in 12-tone scale)\n"
    "  -oFILE       write the output to FILE (default: standard output; -o- too)\n"
    "  -PFILE       preprocess the abp FILE for PostScript (abcm2ps)\n"
    "  -MFILE       preprocess the abp FILE for MIDI (abc2midi); -pFILE the same\n"
    "  -tFILE       also write a test tune of every defined note (-t: testfile.abp)\n"
    "  -S0 -S1 -S2  in the abp file: expand macros only (default), process Sagittal\n"
    "               notation only, or both\n"
    "  -e           embed the Sagittal font in PostScript output\n"
    "  -E           easy Sagittal mode: no input file, Sagittal on, macros off, the\n"
    "               font embedded, output to EasyFile.abc unless -o names another;\n"
    "               an -i before -E is overridden (the later of -i and -E wins)\n"
    "  -I           inspect mode: diagnostic traces on standard error\n"
    "\n"
    "Example:\n"
    "    tonvelt -iexamples/edo31/tuning.txt -Pexamples/edo31/tune.abp -otune.abc\n"
    "\n"
    "The manual: tonvelt.txt in share/doc/tonvelt of the installation (for example\n"
    "/usr/local/share/doc/tonvelt/tonvelt.txt), doc/tonvelt.txt in the source tree;\n"
    "man tonvelt. The Sagittal font for abcm2ps -F: share/tonvelt/sagittal.fmt.\n";

// The switch letter of an argument, or 0 when the argument is an option line.
char switch_of(const char* arg) { return arg[0] == '-' ? (arg[1] ? arg[1] : '?') : 0; }

// The switches whose value follows their letter.
constexpr std::string_view k_value_switches = "ioPMptS";

// For a switch written alone with its value as the next word (-P tune.abp), the line that the message
// of the failure it leads to gets: the value goes right after the switch. Empty otherwise.
std::string value_hint(int argc, char** argv, int i) {
  if (i < 1 || i + 1 >= argc) return "";
  const char* sw = argv[i];
  if (sw[0] != '-' || sw[1] == 0 || sw[2] != 0 || k_value_switches.find(sw[1]) == std::string_view::npos)
    return "";
  const char* next = argv[i + 1];
  if (next[0] == '-' && next[1] != 0) return "";
  return format("       The value goes right after the switch, with no blank: -%c%s\n", sw[1], next);
}

// The place of the last of the given switches on the command line, the one that took effect; 0 when
// there is none.
int last_switch_at(int argc, char** argv, std::string_view letters) {
  for (int i = argc - 1; i >= 1; i--)
    if (argv[i][0] == '-' && argv[i][1] != 0 && letters.find(argv[i][1]) != std::string_view::npos) return i;
  return 0;
}

// The hint above for the last of the given switches on the command line.
std::string last_value_hint(int argc, char** argv, std::string_view letters) {
  const int i = last_switch_at(argc, argv, letters);
  return i ? value_hint(argc, argv, i) : "";
}

// Pass 1: the switches that must be known before the input is read. False after -h, --help and
// --version, whose text is then written.
bool first_pass(Settings& s, int argc, char** argv, bool& names_abp) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0) {
      print_help();
      return false;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tonvelt %s\n%s", k_notice, k_terms);
      return false;
    }
    const char sw = switch_of(argv[i]);
    const char* value = sw && argv[i][1] ? argv[i] + 2 : "";
    switch (sw) {
      case 'h':
        print_help();
        return false;
      case 'i':
        store_file_name(s.infile, value, "-i");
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
        s.processfor = Target::postscript;
        names_abp = true;
        break;
      case 'M':
      case 'p':
        s.processfor = Target::midi;
        names_abp = true;
        break;
      default:
        break;
    }
  }
  return true;
}

// Pass 2: the remaining switches, and every other argument as an option line.
void second_pass(Settings& s, OptionReader& reader, int argc, char** argv) {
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
        store_file_name(s.abpfile, value, sw == 'P' ? "-P" : sw == 'M' ? "-M" : "-p");
        s.inputabpfile = 1;
        s.processfor = sw == 'P' ? Target::postscript : Target::midi;
        break;
      case 'e':
        s.embed_sagittal_fmt = 1;
        break;
      case 'o':
        // Only -o- itself means standard output: -o-score.abc names the file -score.abc.
        if (std::strcmp(value, "-") == 0) {
          s.outputtofile = 0, s.outfile = "";
        } else {
          store_file_name(s.outfile, value, "-o");
          s.outputtofile = 1;
        }
        break;
      case 't':
        s.generate_testfile = 1;
        store_file_name(s.testfilename, espacos(value) ? "testfile.abp" : value, "-t");
        break;
      case 'S':
        s.procsag = value[0] == '0' ? 0 : 1;
        s.procmac = value[0] == '0' || value[0] == '2' ? 1 : 0;
        break;
      case 0: {
        std::string line = argv[i];
        if (!get_option(s, reader, line))
          fatal(-1, "\nERROR: invalid option %s\n%s\n", argv[i], value_hint(argc, argv, i - 1).c_str());
        break;
      }
      default:
        fatal(-1, "\nERROR: invalid option %s\n%s\n", argv[i], value_hint(argc, argv, i - 1).c_str());
    }
  }
}

void default_scale(Settings& s, PrepareMemo& memo, bool names_abp) {
  if (names_abp)
    set_pythagorean(s, memo);
  else
    set_meantone(s, memo);
}

// Step 4: the tonvelt input from a file, from standard input, or none. Every file read is remembered,
// so that no output of the run replaces it. hint ends the message of an input file that cannot be opened.
void read_input(Settings& s, RunState& r, bool names_abp, const std::string& hint) {
  r.reader.line_source = LineSource::input_file;
  if (s.inputfromfile && s.infile == "-") {
    default_scale(s, r.memo, names_abp);
  } else if (s.inputfromfile) {
    InputFile in(open_input(s.infile.c_str()));
    if (!in)
      fatal(1, "ERROR: Cannot open input (-i) file \"%s\"%s\n%s\n", s.infile.c_str(),
            system_reason(errno).c_str(), hint.c_str());
    if (input(s, r.reader, in.get()) == 0) fatal(1, "Warning: no input data in %s!!!\n", s.infile.c_str());
  } else {
    note_input(stdin, nullptr);
    // Someone at a terminal learns what is awaited; scripts and pipes see nothing new.
    if (isatty(fileno(stdin)))
      report(
          "tonvelt: reading the tonvelt input (option lines, scale lines) from the terminal; end it with "
          "Ctrl-D (tonvelt -h for help)\n");
    if (input(s, r.reader, stdin) == 0) {
      report("Warning: no input data!!!\n");
      if (!s.force_modulo) default_scale(s, r.memo, names_abp);
    }
  }
  r.reader.line_source = LineSource::command_line;
}

// The lines that end the messages of files that cannot be opened, when the switch that names them was
// written alone with the name as the next word; and the switch that named the abp file (-P, -M, -p).
struct ValueHints {
  std::string input, output, abp;
  char abp_switch = 'P';
};

// Writes the test file when one is asked for, then opens the abp file (its failure ends the run).
// The message names the switch that named the file.
InputFile open_abp(const Settings& s, const MacroTable& macros, char abp_switch, const std::string& hint) {
  if (s.generate_testfile) output_testfile(s, macros, s.testfilename.c_str());
  InputFile abp(open_input(s.abpfile.c_str()));
  if (abp) return abp;
  fatal(-1, "\n\nERROR: Cannot open abp (-%c) file \"%s\"%s\n%s\n", abp_switch, s.abpfile.c_str(),
        system_reason(errno).c_str(), hint.c_str());
}

// Steps 8 to 10: definitions, test file and preprocessed abp text. The output file is written to a
// temporary that the preprocessed text is appended to; the files replace their names only when all is
// written, and the confirmation of the output file comes last.
void write_outputs(Settings& s, RunState& r, const ValueHints& hints) {
  FILE* out = s.outputtofile ? nullptr : open_standard_output();
  if (s.outputtofile) {
    out =
        open_output(s.outfile.c_str(),
                    format("\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n", s.outfile.c_str()), "");
    if (!out)
      fatal(-1, "\n\nERROR: Cannot open output (-o) file \"%s\"%s\n%s\n", s.outfile.c_str(),
            system_reason(errno).c_str(), (s.outfile.empty() ? hints.output : std::string()).c_str());
  }
  output(s, r, out);
  check_written(out);
  if (s.inputabpfile) {
    InputFile abp = open_abp(s, r.macros, hints.abp_switch, s.abpfile.empty() ? hints.abp : std::string());
    preprocess(s, r, abp.get(), out, s.processfor);
  }
  if (!s.inputabpfile && s.generate_testfile) output_testfile(s, r.macros, s.testfilename.c_str());
  commit_outputs();
  if (s.outputtofile) report("OUTPUT FILE GENERATED: `%s'\n", s.outfile.c_str());
}

}  // namespace

void print_help() {
  std::printf("\ntonvelt %s\n\n%s\n", k_notice, k_terms);
  std::printf(
      "Basic usage:\n    tonvelt < infile > outfile\n\nFor more information on usage, please read the file "
      "\"tonvelt.txt\".\n\n");
  std::fputs(k_usage, stdout);
}

int run_tonvelt(Settings& s, RunState& r, int argc, char** argv) {
  // The command line as typed, joined by single spaces.
  std::string line;
  for (int i = 0; i < argc; i++) (line += i ? " " : "") += argv[i];
  s.commandline = line;
  bool names_abp = false;
  if (!first_pass(s, argc, argv, names_abp)) return 0;
  ValueHints hints{last_value_hint(argc, argv, "iE"), last_value_hint(argc, argv, "o"),
                   last_value_hint(argc, argv, "PMp")};
  if (const int abp = last_switch_at(argc, argv, "PMp")) hints.abp_switch = argv[abp][1];
  read_input(s, r, names_abp, s.infile.empty() ? hints.input : std::string());
  second_pass(s, r.reader, argc, argv);
  report("#\n# tonvelt %s\n#\n", k_notice);
  prepare(s, r);
  write_outputs(s, r, hints);
  return 0;
}

}  // namespace tnv
