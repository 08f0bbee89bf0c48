#include "common/outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/descriptors.h"
#include "common/fatal.h"

namespace tnv {

namespace {

constexpr const char* k_cannot_write = "\nERROR: Cannot write `%s': %s\n\n";
constexpr const char* k_cannot_write_stdout = "\nERROR: Cannot write standard output: %s\n\n";
constexpr const char* k_stdin_is_stdout = "\nERROR: STANDARD INPUT AND STANDARD OUTPUT ARE THE SAME FILE\n\n";
constexpr const char* k_input_is_stdout = "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n";
constexpr const char* k_output_is_stdout =
    "\nERROR: STANDARD OUTPUT IS THE FILE `%s' THAT THIS RUN WRITES\n\n";

// Signals that end a run: their handler removes the temporaries, then the signal takes its course.
constexpr int k_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ};

// The temporaries a signal handler must remove. The handler may only call async-signal-safe functions,
// so the paths sit in fixed storage that it reads as it is; a slot is filled before it is marked used.
struct Slot {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
constexpr size_t k_slots = 16;
Slot g_slots[k_slots];

// Where standard output ended before a filter began to write it, when that is a regular file it only
// adds to; -1 otherwise. Set before the handler is installed, then only read.
off_t g_stdout_end = -1;

void remove_temporaries(int sig) {
  for (Slot& slot : g_slots)
    if (slot.used) unlink(slot.path);
  if (g_stdout_end >= 0 && ftruncate(STDOUT_FILENO, g_stdout_end) != 0) {
    // Nothing more can be done here.
  }
  // The handler was reset to the default action on entry; the signal is delivered again on return.
  raise(sig);
}

// Holds the signals above while the set of temporaries changes or the files are put in place.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : k_signals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &m_old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t m_old;
};

// Installs the handler once, for every signal that is not ignored (nohup, a shell's background jobs).
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : k_signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    sigemptyset(&action.sa_mask);
    for (int other : k_signals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
}

// A file the run writes by name, or what the run writes to standard output when that is a regular file.
struct Output {
  std::string name;          // as given, for messages
  std::string target;        // the file that is replaced (links followed), or the name written in place
  std::string temp;          // the named temporary, empty when there is none
  int unnamed = -1;          // the unnamed temporary, open until the commit gives it a name
  FILE* file = nullptr;      // open while it is being written
  FILE* spool = nullptr;     // written, to be copied to standard output at the commit
  bool to_stdout = false;    // goes to standard output: file (then spool) is a temporary of its own
  size_t slot = k_slots;     // the signal slot of the named temporary
  bool existed = false;      // the target existed when the output was opened
  std::string conflict;      // the message when the target is a file the run reads
  std::string confirmation;  // printed once the file is in place
  // True when the target is replaced by a temporary at the commit.
  bool replaces() const { return !temp.empty() || unnamed >= 0; }
};

struct Identity {
  dev_t dev;
  ino_t ino;
};

// One run's files. A process runs one run; its files are shared with the signal handler above.
struct Registry {
  std::vector<Identity> inputs;
  std::vector<Output> outputs;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool is_input(const struct stat& st) {
  for (const Identity& id : registry().inputs)
    if (id.dev == st.st_dev && id.ino == st.st_ino) return true;
  return false;
}

// True when st is the file that standard output writes to, a regular file (a terminal, a pipe or
// /dev/null is no file the run could lose).
bool is_standard_output(const struct stat& st) {
  struct stat out;
  return S_ISREG(st.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
         out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

// The name by which the open descriptor fd can be opened and linked again.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a name leads: symbolic links are followed to the file they name. The links of /proc
// (/dev/stdout, /dev/fd/1) name open files, not paths: proc is set and the name is kept.
std::string follow_links(const std::string& name, bool& proc) {
  std::string path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::string folder = folder_of(path);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) && std::strncmp(real, "/proc/", 6) == 0) {
      proc = true;
      return name;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return path;
    const std::string next(link, static_cast<size_t>(n));
    path = next[0] == '/' ? next : folder + "/" + next;
  }
  return path;
}

// True when the name leads to a closed standard stream through the links of /proc (/dev/stdout,
// /dev/fd/0): the /dev/null that stands in its place is no file to read or write by name.
bool names_closed_stream(const std::string& name) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
  std::string path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const std::string folder = folder_of(path);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) && own == real) {
      const std::string fd = path.substr(path.rfind('/') + 1);
      return fd.size() == 1 && fd[0] >= '0' && fd[0] <= '2' && was_closed(fd[0] - '0');
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    const std::string next(link, static_cast<size_t>(n));
    path = next[0] == '/' ? next : folder + "/" + next;
  }
  return false;
}

// The path of a file that need not exist: the real path of its folder and its own name.
std::string place_of(const std::string& path) {
  char real[PATH_MAX];
  if (!realpath(folder_of(path).c_str(), real)) return path;
  const size_t slash = path.rfind('/');
  return std::string(real) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// The reason of a failed write on out, taken from a second flush of what is still buffered, else
// from errno as the caller found it, else an input/output error.
int write_error(FILE* out) {
  const int found = errno;
  errno = 0;
  std::fflush(out);
  return errno ? errno : found ? found : EIO;
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Frees the signal slot of an output whose temporary is gone or in place.
void release(Output& o) {
  if (o.slot < k_slots) g_slots[o.slot].used = 0;
  o.slot = k_slots;
}

// Takes a free signal slot for the named temporary path of o; false when there is none.
bool take_slot(Output& o, const std::string& path) {
  size_t slot = 0;
  while (slot < k_slots && g_slots[slot].used) slot++;
  if (slot == k_slots || path.size() >= PATH_MAX) {
    errno = slot == k_slots ? EMFILE : ENAMETOOLONG;
    return false;
  }
  std::memcpy(g_slots[slot].path, path.c_str(), path.size() + 1);
  g_slots[slot].used = 1;
  o.slot = slot;
  return true;
}

// An unnamed file in the folder (O_TMPFILE) that can be linked into it by its /proc name: nothing is
// left of it when the run is killed. -1 where the file system or the system does not allow it.
int create_unnamed(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (access(proc_path(fd).c_str(), F_OK) == 0) return fd;
  close(fd);
#else
  (void)folder;
#endif
  return -1;
}

// A named temporary in the folder, listed for the signal handler.
int create_named(Output& o, const std::string& folder) {
  install_handlers();
  SignalsHeld held;
  std::string pattern = folder + "/.tonvelt-XXXXXX";
  if (!take_slot(o, pattern)) return -1;
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    release(o);
    return -1;
  }
  std::memcpy(g_slots[o.slot].path, pattern.c_str(), pattern.size() + 1);
  o.temp = pattern;
  return fd;
}

// Creates the temporary of o in the folder of its target, unnamed where the file system allows it,
// with the permission bits (and, where the system allows, the owner) of the file it replaces, or those
// of a new file.
bool create_temporary(Output& o, const struct stat* old) {
  const std::string folder = folder_of(o.target);
  int fd = create_unnamed(folder);
  if (fd >= 0) {
    o.unnamed = fd;
    fd = dup(fd);
    if (fd < 0) {
      close(o.unnamed);
      o.unnamed = -1;
      return false;
    }
  } else {
    fd = create_named(o, folder);
    if (fd < 0) return false;
  }
  if (old) {
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
      if (fchown(fd, old->st_uid, old->st_gid) != 0) {
        // Only the owner's rights decide; the file then belongs to whoever runs the program.
      }
    }
    fchmod(fd, old->st_mode & 07777);
  } else {
    fchmod(fd, 0666 & ~current_umask());
  }
  o.file = fdopen(fd, "w");
  if (o.file) return true;
  const int err = errno;
  close(fd);
  if (o.unnamed >= 0) close(o.unnamed);
  o.unnamed = -1;
  if (!o.temp.empty()) unlink(o.temp.c_str());
  o.temp.clear();
  release(o);
  errno = err;
  return false;
}

// Gives the unnamed temporary of o a name beside its target, so that a rename can put it in place.
// Runs with the signals held: the name is listed for the handler at once.
bool name_unnamed(Output& o) {
  const std::string folder = folder_of(o.target);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; attempt++) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x",
                  (static_cast<unsigned>(getpid()) * 7919u + ++counter) & 0xffffffu);
    const std::string name = folder + "/.tonvelt-" + suffix;
    if (!take_slot(o, name)) return false;
    if (linkat(AT_FDCWD, proc_path(o.unnamed).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      o.temp = name;
      close(o.unnamed);
      o.unnamed = -1;
      return true;
    }
    release(o);
    if (errno != EEXIST) return false;
  }
  return false;
}

// Writes all of text to standard output's descriptor; false with errno set when that fails.
bool write_all(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n, size -= static_cast<size_t>(n);
  }
  return true;
}

// The size of standard output when it is a regular file that writing only adds to (>, >>: its offset
// is its end, or it appends); -1 otherwise (a pipe, a terminal, 1<> in the middle of a file).
off_t appended_end() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const off_t at = flags >= 0 && (flags & O_APPEND) ? st.st_size : lseek(STDOUT_FILENO, 0, SEEK_CUR);
  return at == st.st_size ? st.st_size : -1;
}

// Writes the spool of o to standard output and closes it; a write error ends the run. When the text only
// adds to the end of the file (>, >>), a copy that fails half way is taken back.
void copy_to_standard_output(Output& o) {
  FILE* spool = o.spool;
  o.spool = nullptr;
  const off_t end = appended_end();
  std::rewind(spool);
  char buf[65536];
  size_t got;
  int err = 0;
  while (err == 0 && (got = std::fread(buf, 1, sizeof buf, spool)) > 0)
    if (!write_all(buf, got)) err = errno ? errno : EIO;
  if (err == 0 && std::ferror(spool)) err = EIO;
  std::fclose(spool);
  if (err == 0) return;
  if (end >= 0 && ftruncate(STDOUT_FILENO, end) != 0) {
    // The file keeps what was written; the message says that the run failed.
  }
  fatal(-1, k_cannot_write_stdout, std::strerror(err));
}

// Ends the run when the target of o is a file the run has read.
void refuse_inputs(const Output& o) {
  struct stat st;
  if (stat(o.target.c_str(), &st) == 0 && is_input(st)) fatal(-1, "%s", o.conflict.c_str());
}

// Flushes, saves and closes the file of o (the spool of standard output stays open for the commit); a
// write error ends the run.
void finish(Output& o) {
  FILE* f = o.file;
  o.file = nullptr;
  int err = 0;
  if (std::ferror(f))
    err = write_error(f);
  else if (std::fflush(f) != 0 || (o.replaces() && fsync(fileno(f)) != 0))
    err = errno;
  if (o.to_stdout) {
    o.spool = f;
    if (err != 0) fatal(-1, k_cannot_write_stdout, std::strerror(err));
    return;
  }
  if (std::fclose(f) != 0 && err == 0) err = errno;
  if (err != 0) fatal(-1, k_cannot_write, o.name.c_str(), std::strerror(err));
}

Output* output_of(FILE* out) {
  for (Output& o : registry().outputs)
    if (o.file == out) return &o;
  return nullptr;
}

// An unnamed temporary for what goes to standard output, in the folder of its file where that is known
// and allows it (the same file system, which must hold the text anyway), else in the system's folder
// for temporaries. nullptr when none can be made.
FILE* create_spool() {
  char path[PATH_MAX];
  const ssize_t n = readlink(proc_path(STDOUT_FILENO).c_str(), path, sizeof path - 1);
  if (n > 0 && path[0] == '/') {
    const int fd = create_unnamed(folder_of(std::string(path, static_cast<size_t>(n))));
    if (fd >= 0) {
      if (FILE* f = fdopen(fd, "w+")) return f;
      close(fd);
    }
  }
  return std::tmpfile();
}

// Registers o as written to standard output through an unnamed temporary of its own, copied there at
// the commit: until then the file that standard output writes is as it was. nullptr when no temporary
// can be made.
FILE* add_standard_output(Output& o) {
  o.to_stdout = true;
  o.target.clear();
  o.file = create_spool();
  if (!o.file) return nullptr;
  registry().outputs.push_back(o);
  return o.file;
}

}  // namespace

FILE* open_input(const char* name) {
  // A side file that this run has written reads as written (the last one written to a place wins): it
  // is the run's own product, and the old file by that name is never read.
  auto& outputs = registry().outputs;
  for (auto o = outputs.rbegin(); o != outputs.rend(); ++o)
    if (!o->file && o->replaces() && same_destination(name, o->target.c_str()))
      return std::fopen(o->temp.empty() ? proc_path(o->unnamed).c_str() : o->temp.c_str(), "r");
  if (names_closed_stream(name)) {
    errno = EBADF;
    return nullptr;
  }
  FILE* in = std::fopen(name, "r");
  if (!in) return nullptr;
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    errno = EISDIR;
    return nullptr;
  }
  InputFile closer(in);
  note_input(in, name);
  return closer.release();
}

namespace {

// True when the name leads to something that exists, or to a file that this run writes.
bool is_there(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) == 0) return true;
  for (const Output& o : registry().outputs)
    if (same_destination(name.c_str(), o.target.c_str())) return true;
  return false;
}

}  // namespace

std::string input_near(const char* name, const char* naming_file) {
  const std::string given(name);
  if (given.empty() || given[0] == '/' || is_there(given)) return given;
  const std::string naming(naming_file);
  const size_t slash = naming.rfind('/');
  if (slash == std::string::npos) return given;
  const std::string beside = naming.substr(0, slash + 1) + given;
  return is_there(beside) ? beside : given;
}

void note_input(FILE* in, const char* name) {
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Writing standard output would change what is being read, or read back what is written.
  if (is_standard_output(st)) {
    if (name) fatal(-1, k_input_is_stdout, name);
    fatal(-1, "%s", k_stdin_is_stdout);
  }
  if (!is_input(st)) registry().inputs.push_back({st.st_dev, st.st_ino});
}

FILE* open_output(const char* name, const std::string& conflict, const std::string& confirmation) {
  const size_t length = std::strlen(name);
  if (length == 0 || name[length - 1] == '/') {
    errno = length == 0 ? ENOENT : EISDIR;
    return nullptr;
  }
  Output o;
  o.name = name;
  o.conflict = conflict;
  o.confirmation = confirmation;
  bool proc = false;
  o.target = follow_links(name, proc);
  struct stat st;
  o.existed = stat(o.target.c_str(), &st) == 0;
  if (o.existed && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  if (o.existed && is_input(st)) fatal(-1, "%s", conflict.c_str());
  if (o.existed && is_standard_output(st)) {
    // /dev/stdout and its like are standard output itself; any other name is a second writer of it.
    if (!proc) fatal(-1, k_output_is_stdout, name);
    return add_standard_output(o);
  }
  if (proc && names_closed_stream(name)) {
    errno = EBADF;
    return nullptr;
  }
  if (proc || (o.existed && !S_ISREG(st.st_mode))) {
    // Pipes, devices and terminals cannot be replaced: they are written as they are.
    o.target = name;
    o.file = std::fopen(name, "w");
    if (!o.file) return nullptr;
  } else {
    // A file the user may not write is not replaced either.
    if (o.existed && access(o.target.c_str(), W_OK) != 0) return nullptr;
    if (!create_temporary(o, o.existed ? &st : nullptr)) return nullptr;
  }
  registry().outputs.push_back(o);
  return o.file;
}

FILE* open_standard_output() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return stdout;
  Output o;
  o.name = "standard output";
  FILE* out = add_standard_output(o);
  return out ? out : stdout;
}

void close_output(FILE* out) {
  if (Output* o = output_of(out)) finish(*o);
}

void check_written(FILE* out) {
  if (!std::ferror(out)) return;
  const int err = write_error(out);
  const Output* o = output_of(out);
  if (out == stdout || (o && o->to_stdout)) fatal(-1, k_cannot_write_stdout, std::strerror(err));
  fatal(-1, k_cannot_write, o ? o->name.c_str() : "(output)", std::strerror(err));
}

void flush_standard_output() {
  if (std::ferror(stdout)) check_written(stdout);
  if (std::fflush(stdout) != 0) fatal(-1, k_cannot_write_stdout, std::strerror(errno));
}

bool close_standard_output() {
  if (std::fclose(stdout) == 0) return true;
  std::fprintf(stderr, k_cannot_write_stdout, std::strerror(errno));
  return false;
}

void mark_standard_output_end() {
  g_stdout_end = appended_end();
  if (g_stdout_end >= 0) install_handlers();
}

void take_back_standard_output() {
  std::fflush(stdout);
  if (g_stdout_end >= 0 && ftruncate(STDOUT_FILENO, g_stdout_end) != 0) {
    // The file keeps what was written; the message says that the run failed.
  }
}

bool is_new_output(const char* name) {
  for (const Output& o : registry().outputs)
    if (o.file && !o.existed && same_destination(name, o.target.c_str())) return true;
  return false;
}

bool same_destination(const char* a, const char* b) {
  bool proc_a = false, proc_b = false;
  const std::string path_a = follow_links(a, proc_a), path_b = follow_links(b, proc_b);
  struct stat sa, sb;
  const bool has_a = stat(path_a.c_str(), &sa) == 0, has_b = stat(path_b.c_str(), &sb) == 0;
  if (has_a || has_b) return has_a && has_b && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return place_of(path_a) == place_of(path_b);
}

void commit_outputs() {
  flush_standard_output();
  auto& outputs = registry().outputs;
  for (Output& o : outputs)
    if (o.file) finish(o);
  for (const Output& o : outputs)
    if (o.replaces()) refuse_inputs(o);
  // What goes to standard output is written before any file is replaced: its write errors end the run
  // with every file as it was.
  for (Output& o : outputs)
    if (o.spool) copy_to_standard_output(o);
  {
    // All files are put in place before a signal can end the run.
    install_handlers();
    SignalsHeld held;
    for (Output& o : outputs) {
      if (!o.replaces()) continue;
      if (o.unnamed >= 0 && !name_unnamed(o)) fatal(-1, k_cannot_write, o.name.c_str(), std::strerror(errno));
      if (std::rename(o.temp.c_str(), o.target.c_str()) != 0)
        fatal(-1, k_cannot_write, o.name.c_str(), std::strerror(errno));
      o.temp.clear();
      release(o);
    }
  }
  for (const Output& o : outputs) report("%s", o.confirmation.c_str());
  registry() = Registry();
}

void discard_outputs() {
  SignalsHeld held;
  for (Output& o : registry().outputs) {
    if (o.file) std::fclose(o.file);
    if (o.spool) std::fclose(o.spool);
    if (o.unnamed >= 0) close(o.unnamed);
    if (!o.temp.empty()) unlink(o.temp.c_str());
    release(o);
  }
  registry() = Registry();
}

std::string system_reason(int err) { return err ? std::string(": ") + std::strerror(err) : ""; }

}  // namespace tnv
