// streamfloor: the stream floor of the image tools. Moves the bytes an image tool moves, in the
// transfers the native format allows, and does nothing else: each input read as an image is
// read (its header, then loads of at most 32767 bytes, whole items), the output written as an
// image is written (its header, the data, the header once more at the start). What a tool
// takes beyond this is its own work.
//
//   streamfloor [-t] [-a align] [-i item] [-h head] bytes out [in...]
//
//   bytes   size of the output, header included (the size of the tool's output)
//   -h      header bytes of the output and of each input (1024; 1156 with a mip table)
//   -i      item size of the data (6 for runs, 4 for pixels): loads are whole items
//   -t      the output made as the tools make theirs: an anonymous file in the output's folder,
//           given its name when complete (linkat and rename)
//   -a      how the data are cut into writes of at most 32767 bytes:
//           0      writes of the largest whole number of items, from the end of the header
//           align  a first write that brings the file to a multiple of align bytes, then
//                  writes of the largest multiple of align (16384: 16 KiB a write), the
//                  default, as the image streams write
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long MAX_IO = 32767;   // the largest transfer of the image streams

// A plain number, or -1.
long long number(const char* text) {
  char* end = nullptr;
  const long long v = strtoll(text, &end, 10);
  return end == text || *end != '\0' || v < 0 ? -1 : v;
}

[[noreturn]] void usage() {
  fprintf(stderr, "usage: streamfloor [-t] [-a align] [-i item] [-h head] bytes out [in...]\n");
  exit(2);
}

[[noreturn]] void failed(const char* name) {
  perror(name);
  exit(1);
}

char buf[2 * MAX_IO];

void writeAll(int fd, long n, const char* name) {
  if (write(fd, buf, static_cast<size_t>(n)) != n) failed(name);
}

}  // namespace

int main(int argc, char** argv) {
  long long align = 16384, item = 6, head = 1024;
  bool anonymous = false;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (strcmp(argv[i], "-t") == 0) {
      anonymous = true;
      --i;
      continue;
    }
    const long long v = number(argv[i + 1]);
    if (strcmp(argv[i], "-a") == 0) align = v;
    else if (strcmp(argv[i], "-i") == 0) item = v;
    else if (strcmp(argv[i], "-h") == 0) head = v;
    else usage();
    if (v < 0) usage();
  }
  // The size comes first and must be a number: an input is never taken for the output.
  if (argc - i < 2 || number(argv[i]) < head || item < 1 || item > MAX_IO || align > MAX_IO ||
      head > MAX_IO)
    usage();
  long long want = number(argv[i]) - head;
  const char* outName = argv[i + 1];

  const long load = MAX_IO / item * item;
  for (int k = i + 2; k < argc; ++k) {
    const int fd = open(argv[k], O_RDONLY);
    if (fd < 0) failed(argv[k]);
    if (read(fd, buf, static_cast<size_t>(head)) < 0) failed(argv[k]);
    ssize_t got;
    while ((got = read(fd, buf, static_cast<size_t>(load))) > 0) {
    }
    if (got < 0) failed(argv[k]);
    close(fd);
  }

  std::string dir = outName;
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  const int out = anonymous ? open(dir.c_str(), O_WRONLY | O_TMPFILE, 0644)
                            : open(outName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) failed(outName);
  writeAll(out, head, outName);
  const long chunk = align > 0 ? MAX_IO / align * align : load;
  long long at = head;
  while (want > 0) {
    long n = chunk;
    if (align > 0 && at % align != 0) n = static_cast<long>(align - at % align);
    if (n > want) n = static_cast<long>(want);
    writeAll(out, n, outName);
    at += n;
    want -= n;
  }
  if (lseek(out, 0, SEEK_SET) != 0) failed(outName);
  writeAll(out, head, outName);
  if (anonymous) {
    const std::string proc = "/proc/self/fd/" + std::to_string(out), temp = std::string(outName) + ".part";
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
        rename(temp.c_str(), outName) != 0)
      failed(outName);
  }
  return close(out) == 0 ? 0 : 1;
}
