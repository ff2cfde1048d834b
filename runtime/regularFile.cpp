// Telling a regular file from the other things a name can open.
#include "runtime/regularFile.h"

#include <sys/stat.h>

// Judges the open descriptor through fstat, so the answer holds for the file actually opened even
// if its name later leads elsewhere.
const char* notRegular(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "an unknown kind of file";
  if (S_ISREG(st.st_mode)) {
    const int fl = fcntl(fd, F_GETFL);
    // Clears only O_NONBLOCK; the other status flags stay as F_GETFL read them.
    if (fl != -1 && (fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "an unknown kind of file";
}
