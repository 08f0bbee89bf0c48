/*
 * Identifies files by what stat and fstat report rather than by spelling, so links to one file
 * compare equal; when either query fails the answer is false.
 */
#include "common/fileid.h"

#include <sys/stat.h>

namespace tnv {

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(FILE* stream, const char* name) {
  struct stat sa, sb;
  if (fstat(fileno(stream), &sa) != 0 || stat(name, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool is_regular_file(FILE* stream) {
  struct stat st;
  return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace tnv
