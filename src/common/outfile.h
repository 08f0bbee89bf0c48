#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tnv {

// The files a run reads and the files it writes by name. A file written by name goes to a new temporary
// in its folder and replaces the file only when the run commits; a failed or interrupted run removes its
// temporaries, so every file keeps its old bytes. A file the run has read is never replaced.

/// Opens the named file for reading, as fopen(name, "r") does, and remembers it as an input of the run.
/// A folder is refused (nullptr, errno EISDIR). A side file that this run has written (a tuning file,
/// the test file) reads as written; the output file still being written reads as it was before the
/// run, and is then not replaced.
FILE* open_input(const char* name);

/// Closes a file that was opened for reading when its owner goes.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
/// An input file, closed when it goes.
using InputFile = std::unique_ptr<FILE, FileCloser>;

/// The name to read a file by that another file names: the name itself when it is absolute or the
/// current folder holds it (or this run writes it), else the same name in the folder of naming_file when
/// that folder holds it, else the name itself (which then fails to open as usual).
std::string input_near(const char* name, const char* naming_file);

/// Remembers an open stream as an input of the run when it is a regular file; name is the name it was
/// opened by, nullptr for standard input. When it is the file that standard output writes, the run ends
/// before anything is written ("INPUT AND OUTPUT FILES ARE THE SAME", or for standard input
/// "STANDARD INPUT AND STANDARD OUTPUT ARE THE SAME FILE").
void note_input(FILE* in, const char* name);

/// The stream that the run writes its standard output to: when standard output is a regular file, an
/// unnamed temporary that commit_outputs() copies there, so that a failed run leaves that file as it was
/// and a file the run reads later (an included file) is found to be standard output before anything is
/// written; otherwise stdout itself.
FILE* open_standard_output();

/// For a program that writes standard output as it goes (brevolt): when standard output is a regular
/// file that the run only adds to (>, >>), remembers where it ends, so that a failed run, or one ended
/// by a signal, takes back what it added and leaves the file as it was.
void mark_standard_output_end();

/// Writes out what is buffered for standard output, then cuts the file back to where
/// mark_standard_output_end() found its end (nothing when it found no such file): for a failed run.
void take_back_standard_output();

/// Opens the named file for writing. A regular file, or one that does not exist yet, is written to a
/// temporary that replaces it at commit_outputs() with its permission bits; a symbolic link keeps the
/// link and replaces the file it points to. Anything else (a FIFO, a device, /dev/stdout) is written in
/// place, except that a name such as /dev/stdout that leads to the regular file of standard output is
/// written as standard output (open_standard_output()). nullptr with errno set when it cannot be opened.
/// When the target is a file this run reads, now or by the commit, the run ends with the message
/// conflict (status -1); when it is the file of standard output by another name, it ends with "STANDARD
/// OUTPUT IS THE FILE `NAME' THAT THIS RUN WRITES". The message confirmation is printed once the file
/// is in place. The temporary has no name until the commit where the file system allows it, so that
/// not even a killed run leaves one.
FILE* open_output(const char* name, const std::string& conflict, const std::string& confirmation);

/// Finishes a file opened by open_output before the commit: flushes and closes it; a write error ends
/// the run.
void close_output(FILE* out);

/// Ends the run when out has failed to write: "Cannot write `NAME': reason", or standard output.
void check_written(FILE* out);

/// Flushes standard output; a write error ends the run.
void flush_standard_output();

/// Closes standard output at the end of a run; on a write error prints the message and answers false.
bool close_standard_output();

/// True when the name is an output still being written whose file did not exist before the run:
/// reading it now would find nothing.
bool is_new_output(const char* name);

/// True when both names lead to the same file: the same existing file, or the same place in the same
/// folder for a file that does not exist yet (symbolic links followed).
bool same_destination(const char* a, const char* b);

/// Puts the outputs in place: standard output flushed, every output closed with its writes checked,
/// every target checked against the files the run read, what goes to standard output copied there,
/// then each temporary renamed over its file and the confirmations printed in order. Any failure ends the run
/// before a file is replaced.
void commit_outputs();

/// Removes every temporary not yet committed, leaving every file as it was. Like commit_outputs(), it
/// ends the run's bookkeeping: the inputs are forgotten too.
void discard_outputs();

/// ": " and the system's reason for the error err (empty for 0): appended to the messages of files that
/// cannot be opened.
std::string system_reason(int err);

}  // namespace tnv
