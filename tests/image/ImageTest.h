// Shared set-up of the image tests: a temporary directory, no settings file, the block size of
// the image programs, captured messages, and images made, opened and created by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ImageFixture.h"
#include "tests/support/Subprocess.h"
#include "image/imageLib.h"
#include "runtime/harnessHooks.h"
#include "runtime/runtimeLib.h"

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    noSettings = dir.file("no-settings");
    setSettingsFile(noSettings.c_str());
    setMaxBlockSize(65500);
    startBytes = byteCnt;
  }
  void TearDown() override {
    EXPECT_EQ(byteCnt, startBytes) << "accounted memory left behind";
    setSettingsFile(nullptr);
  }

  std::string path(const std::string& name) const { return dir.file(name); }

  // Messages of a call: captured standard error.
  void capture() { testing::internal::CaptureStderr(); }
  std::string messages() { return testing::internal::GetCapturedStderr(); }

  // A native image (one reference) opened on a file written from desc; null when the open
  // failed, with the messages in openErr.
  Image* openNative(const NativeDesc& desc, const std::string& name = "in.tav") {
    writeNativeImage(path(name), desc);
    return openNativeFile(name);
  }
  Image* openNativeFile(const std::string& name) {
    Image* img = takeObj(newImage(IMAGE_KIND_TAV));
    capture();
    int rc = img->openImage(img, path(name).c_str(), 0);
    openErr = messages();
    if (rc) {
      dropObj(img);
      return nullptr;
    }
    return img;
  }

  // A native image (one reference) created with a generic format and prepared at level 0.
  Image* createNative(int xRes, int yRes, int format, const std::string& name = "out.tav") {
    Image* img = takeObj(newImage(IMAGE_KIND_TAV));
    img->xRes = static_cast<int16_t>(xRes);
    img->yRes = static_cast<int16_t>(yRes);
    EXPECT_EQ(img->creatImage(img, path(name).c_str(), 0, format), 0);
    EXPECT_EQ(img->prepWriteImage(img, 0), 0);
    return img;
  }

  TempDir dir;
  std::string noSettings;
  std::string openErr;
  int32_t startBytes = 0;
};

inline rgba8 px(uint32_t v) {
  return rgba8{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
               static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
// The four colour bytes of a pixel or run, for comparing colours.
inline uint32_t colorWord(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline FixPixel fix(const rgba8& p) { return FixPixel{p.r, p.g, p.b, p.a}; }
inline bool operator==(const rgba8& a, const rgba8& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline std::vector<FixPixel> fixPixels(const std::vector<rgba8>& v) {
  std::vector<FixPixel> out;
  for (const rgba8& p : v) out.push_back(fix(p));
  return out;
}
inline std::vector<rgba8> toRgba(const std::vector<FixPixel>& v) {
  std::vector<rgba8> out;
  for (const FixPixel& p : v) out.push_back(rgba8{p.r, p.g, p.b, p.a});
  return out;
}
// What print(FILE*) writes, as text; and an image's dump method, the same way.
template <class Print> std::string printed(Print&& print) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  print(f);
  fclose(f);
  std::string out(buf, len);
  free(buf);
  return out;
}
inline std::string dumpOf(Image* img) {
  return printed([img](FILE* f) { img->dumpImage(img, f); });
}
inline std::string hexBytes(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}
