// Throughput of the scanline paths of the image library: a 4096 x 4096 image written and
// read as rgba8 pixels and as runs, next to plain reads and writes of the same bytes.
//
//   image_bench [directory]     (two files of up to 64 MB are made there)
//
// The default directory is /dev/shm when there is one: a memory file system measures the
// library and its system calls rather than the disk's write-back, which otherwise varies
// from one run to the next by more than the differences measured.
// Prints one table of MB/s (pixel data, 4 bytes per pixel) and the ratio of each path's time
// to the plain copy with the stream's own system-call size. Best of three runs.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

constexpr int W = 4096, H = 4096;
constexpr double MB = 1024.0 * 1024.0;
constexpr double PIXEL_BYTES = 4.0 * W * H;

// A rendered-looking picture: runs of 1 to 32 pixels that change from row to row.
void makeRow(int y, rgba8* row) {
  for (int x = 0; x < W; ++x) {
    int band = (x + 3 * y) / (1 + ((x >> 7) & 31));
    row[x] = rgba8{static_cast<uint8_t>(band), static_cast<uint8_t>(band >> 3),
                   static_cast<uint8_t>(y >> 4), 255};
  }
}

double seconds(const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "image_bench: %s\n", what);
  exit(1);
}

// Plain copies of the same bytes in chunks of the given size.
void plainWrite(const std::string& name, size_t chunk) {
  std::vector<uint8_t> buf(chunk, 0x5A);
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (size_t done = 0; done < static_cast<size_t>(PIXEL_BYTES); done += chunk)
    if (write(fd, buf.data(), chunk) != static_cast<ssize_t>(chunk)) fail("plain write");
  close(fd);
}

void plainRead(const std::string& name, size_t chunk) {
  std::vector<uint8_t> buf(chunk);
  int fd = open(name.c_str(), O_RDONLY);
  while (read(fd, buf.data(), chunk) > 0) {
  }
  close(fd);
}

// The runs a compositing tool would hand over: one record per run of each of the 64 rows.
struct RowRuns {
  std::vector<sbrun> runs;
  int n = 0;
};

std::vector<RowRuns> runsOf(const std::vector<rgba8>& rows) {
  std::vector<RowRuns> all(64);
  for (int y = 0; y < 64; ++y) {
    const rgba8* row = &rows[static_cast<size_t>(y) * W];
    RowRuns& r = all[y];
    r.runs.resize(W);
    for (int x = 0; x < W; ++x) {
      if (r.n && memcmp(&r.runs[r.n - 1], &row[x], 4) == 0) {
        ++r.runs[r.n - 1].count;
      } else {
        r.runs[r.n++] = sbrun{row[x].r, row[x].g, row[x].b, row[x].a, 1};
      }
    }
  }
  return all;
}

void writeImage(const std::string& name, int format, bool asRuns, const std::vector<rgba8>& rows,
                std::vector<RowRuns>& runs) {
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  img->xRes = W, img->yRes = H;
  if (img->creatImage(img, name.c_str(), 0, format) || img->prepWriteImage(img, 0))
    fail("create");
  for (int y = 0; y < H; ++y) {
    if (asRuns) {
      RowRuns& r = runs[y % 64];
      if (img->sbrun2fstrm(img, r.n, r.runs.data())) fail("write runs");
    } else if (img->rgba82fstrm(img, W, &rows[static_cast<size_t>(y % 64) * W])) {
      fail("write pixels");
    }
  }
  dropObj(img);
}

void readImage(const std::string& name, bool asRuns) {
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  if (img->openImage(img, name.c_str(), 0) || img->prepReadImage(img, 0)) fail("open");
  std::vector<rgba8> row(W);
  std::vector<sbrun> runs(W);
  for (int y = 0; y < H; ++y) {
    int n = asRuns ? img->fstrm2sbrun(img, W, runs.data()) : img->fstrm2rgba8(img, W, row.data());
    if (n <= 0) fail("read");
  }
  dropObj(img);
}

}  // namespace

int main(int argc, char** argv) {
  setMaxBlockSize(65500);
  std::string dir = argc > 1 ? argv[1] : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string plain = dir + "/image_bench.raw", pic = dir + "/image_bench.tav";

  std::vector<rgba8> rows(static_cast<size_t>(64) * W);
  for (int y = 0; y < 64; ++y) makeRow(y, &rows[static_cast<size_t>(y) * W]);
  std::vector<RowRuns> runs = runsOf(rows);

  struct Row {
    std::string what;
    double secs;
    double base;
  };
  std::vector<Row> table;
  double plainW = seconds([&] { plainWrite(plain, 1024); });
  double plainR = seconds([&] { plainRead(plain, 1024); });
  table.push_back({"plain write, 1024-byte calls", plainW, plainW});
  table.push_back({"plain read,  1024-byte calls", plainR, plainR});
  double bigW = seconds([&] { plainWrite(plain, 32768); });
  double bigR = seconds([&] { plainRead(plain, 32768); });
  table.push_back({"plain write, 32768-byte calls", bigW, plainW});
  table.push_back({"plain read,  32768-byte calls", bigR, plainR});

  struct Path {
    const char* what;
    int format;
    bool runs;
  };
  const Path paths[] = {{"rgba82fstrm / fstrm2rgba8, TAVIMG_RGBA8PIX", IMG_RGBA8PIX, false},
                        {"sbrun2fstrm / fstrm2sbrun, TAVIMG_RGBA8PIX", IMG_RGBA8PIX, true},
                        {"rgba82fstrm / fstrm2rgba8, TAVIMG_6LHRUN", IMG_RGBA8RUN, false},
                        {"sbrun2fstrm / fstrm2sbrun, TAVIMG_6LHRUN", IMG_RGBA8RUN, true}};
  for (const Path& p : paths) {
    double w = seconds([&] { writeImage(pic, p.format, p.runs, rows, runs); });
    double r = seconds([&] { readImage(pic, p.runs); });
    table.push_back({std::string("write ") + p.what, w, plainW});
    table.push_back({std::string("read  ") + p.what, r, plainR});
  }
  unlink(plain.c_str());
  unlink(pic.c_str());

  printf("%-52s %10s %12s\n", "4096 x 4096 rgba8 (64 MB of pixels)", "MB/s", "time / plain");
  for (const Row& r : table)
    printf("%-52s %10.0f %12.2f\n", r.what.c_str(), PIXEL_BYTES / MB / r.secs, r.secs / r.base);
  printf("peak accounted memory: %ld bytes\n", static_cast<long>(highCnt));
  return 0;
}
