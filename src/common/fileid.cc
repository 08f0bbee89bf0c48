#include "common/fileid.h"

#include <sys/stat.h>

namespace tnv {

namespace {

// A character device (/dev/null, a terminal) keeps nothing that writing to it could spoil, so it
// is the same file as nothing: a run may read and write /dev/null at once.
bool same_kept_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

}  // namespace

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return same_kept_file(sa, sb);
}

bool same_file(FILE* stream, const char* name) {
  struct stat sa, sb;
  if (fstat(fileno(stream), &sa) != 0 || stat(name, &sb) != 0) return false;
  return same_kept_file(sa, sb);
}

bool is_regular_file(FILE* stream) {
  struct stat st;
  return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace tnv
