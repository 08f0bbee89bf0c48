#include "output/sidefile.h"

#include <cstdio>

#include "common/fileid.h"
#include "common/outfile.h"

namespace tnv {

namespace {

bool is_run_input(const Settings& s, const char* name) {
  // The tonvelt input is a named file, standard input (perhaps redirected from a file) or nothing.
  if (s.inputfromfile) {
    if (s.infile != "-" && same_file(s.infile.c_str(), name)) return true;
  } else if (same_file(stdin, name)) {
    return true;
  }
  if (s.inputabpfile && same_file(s.abpfile.c_str(), name)) return true;
  return s.inputscala && same_file(s.scala_input_file.c_str(), name);
}

}  // namespace

const char* run_file_role(const Settings& s, const char* name) {
  if (is_run_input(s, name)) return "AN INPUT";
  // The output file may not exist yet while it is being written: compared as the place it goes to.
  const bool output = s.outputtofile ? same_destination(s.outfile.c_str(), name) : same_file(stdout, name);
  return output ? "THE OUTPUT" : nullptr;
}

}  // namespace tnv
