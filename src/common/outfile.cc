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

#include "common/fatal.h"

namespace tnv {

namespace {

constexpr const char* k_cannot_write = "\nERROR: Cannot write `%s': %s\n\n";
constexpr const char* k_cannot_write_stdout = "\nERROR: Cannot write standard output: %s\n\n";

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

void remove_temporaries(int sig) {
  for (Slot& slot : g_slots)
    if (slot.used) unlink(slot.path);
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

// A file the run writes by name.
struct Output {
  std::string name;          // as given, for messages
  std::string target;        // the file that is replaced (links followed), or the name written in place
  std::string temp;          // the temporary, empty when the file is written in place
  FILE* file = nullptr;      // open while it is being written
  size_t slot = k_slots;     // the signal slot of the temporary
  bool existed = false;      // the target existed when the output was opened
  std::string conflict;      // the message when the target is a file the run reads
  std::string confirmation;  // printed once the file is in place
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

// Creates the temporary of o in the folder of its target, with the permission bits (and, where the
// system allows, the owner) of the file it replaces, or those of a new file.
bool create_temporary(Output& o, const struct stat* old) {
  install_handlers();
  SignalsHeld held;
  size_t slot = 0;
  while (slot < k_slots && g_slots[slot].used) slot++;
  std::string pattern = folder_of(o.target) + "/.tonvelt-XXXXXX";
  if (slot == k_slots || pattern.size() >= PATH_MAX) {
    errno = slot == k_slots ? EMFILE : ENAMETOOLONG;
    return false;
  }
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  std::memcpy(g_slots[slot].path, pattern.c_str(), pattern.size() + 1);
  g_slots[slot].used = 1;
  o.temp = pattern;
  o.slot = slot;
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
  unlink(o.temp.c_str());
  release(o);
  errno = err;
  return false;
}

// Ends the run when the target of o is a file the run has read.
void refuse_inputs(const Output& o) {
  struct stat st;
  if (stat(o.target.c_str(), &st) == 0 && is_input(st)) fatal(-1, "%s", o.conflict.c_str());
}

// Flushes, saves and closes the file of o; a write error ends the run.
void finish(Output& o) {
  FILE* f = o.file;
  o.file = nullptr;
  int err = 0;
  if (std::ferror(f))
    err = write_error(f);
  else if (std::fflush(f) != 0 || (!o.temp.empty() && fsync(fileno(f)) != 0))
    err = errno;
  if (std::fclose(f) != 0 && err == 0) err = errno;
  if (err != 0) fatal(-1, k_cannot_write, o.name.c_str(), std::strerror(err));
}

Output* output_of(FILE* out) {
  for (Output& o : registry().outputs)
    if (o.file == out) return &o;
  return nullptr;
}

}  // namespace

FILE* open_input(const char* name) {
  // A side file that this run has written reads as written (the last one written to a place wins): it
  // is the run's own product, and the old file by that name is never read.
  auto& outputs = registry().outputs;
  for (auto o = outputs.rbegin(); o != outputs.rend(); ++o)
    if (!o->file && !o->temp.empty() && same_destination(name, o->target.c_str()))
      return std::fopen(o->temp.c_str(), "r");
  FILE* in = std::fopen(name, "r");
  if (!in) return nullptr;
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    errno = EISDIR;
    return nullptr;
  }
  note_input(in);
  return in;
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

void note_input(FILE* in) {
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode) || is_input(st)) return;
  registry().inputs.push_back({st.st_dev, st.st_ino});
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

void close_output(FILE* out) {
  if (Output* o = output_of(out)) finish(*o);
}

void check_written(FILE* out) {
  if (!std::ferror(out)) return;
  const int err = write_error(out);
  if (out == stdout) fatal(-1, k_cannot_write_stdout, std::strerror(err));
  const Output* o = output_of(out);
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
    if (!o.temp.empty()) refuse_inputs(o);
  {
    // All files are put in place before a signal can end the run.
    SignalsHeld held;
    for (Output& o : outputs) {
      if (o.temp.empty()) continue;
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
    if (!o.temp.empty()) unlink(o.temp.c_str());
    release(o);
  }
  registry() = Registry();
}

std::string system_reason(int err) { return err ? std::string(": ") + std::strerror(err) : ""; }

}  // namespace tnv
