// Shared pieces of the display tests: a memory-backed pixel device for the generic layer, and a
// fixture that gives every test its own emulated card, screen file and settings.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "display/displayLib.h"
#include "runtime/harnessHooks.h"
#include "runtime/runtimeLib.h"
#include "tests/support/Subprocess.h"

using Rgba = std::array<uint8_t, 4>;

// A 16 x 16 pixel device that keeps its pixels and the order of its putPix calls.
struct FakeDevice {
  Display d{};
  Rgba pixels[16][16]{};
  std::vector<std::pair<int, int>> puts;

  FakeDevice() {
    current() = this;
    diInitMths(&d);
    d.putPix = put;
    d.getPix = get;
    d.screen.xres = 16;
    d.screen.yres = 16;
  }
  ~FakeDevice() { current() = nullptr; }
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;
  // One device at a time: the methods find it here.
  static FakeDevice*& current() {
    static FakeDevice* dev = nullptr;
    return dev;
  }
  static FakeDevice* of(Display*) { return current(); }
  static int put(Display* d, int16_t x, int16_t y, const uint8_t* c) {
    FakeDevice* f = of(d);
    f->puts.emplace_back(x, y);
    if (x >= 0 && x < 16 && y >= 0 && y < 16) f->pixels[y][x] = {c[0], c[1], c[2], c[3]};
    return 0;
  }
  static int get(Display* d, int16_t x, int16_t y, uint8_t* c) {
    const Rgba p = (x >= 0 && x < 16 && y >= 0 && y < 16) ? of(d)->pixels[y][x] : Rgba{};
    for (int i = 0; i < 4; ++i) c[i] = p[i];
    return 0;
  }
};

// Every test runs with its own screen file and no settings file, WINDOW_KORV and PRMSPATH unset,
// messages on standard error and the ordinary card.
class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("WINDOW_KORV");
    unsetenv("PRMSPATH");
    unsetenv("ERROR");
    setenv("SCREEN_KORV", screen.c_str(), 1);
    setSettingsFile(dir.file("none.env").c_str());
    resetErrorDestination();
    vbeSetCard(vbeDefaultCard());
  }
  void TearDown() override {
    release();
    unsetenv("SCREEN_KORV");
    unsetenv("WINDOW_KORV");
    setSettingsFile(nullptr);
    vbeSetCard(vbeDefaultCard());
  }

  // Opens the display with WINDOW_KORV set to window (null: unset); the messages go to *messages.
  Display* open(const char* window, std::string* messages = nullptr) {
    if (window)
      setenv("WINDOW_KORV", window, 1);
    else
      unsetenv("WINDOW_KORV");
    testing::internal::CaptureStderr();
    disp = takeObj(newDisplay());
    std::string err = testing::internal::GetCapturedStderr();
    if (messages)
      *messages = err;
    else
      EXPECT_EQ(err, "");
    return disp;
  }
  void release() {
    Display* d = disp;
    disp = nullptr;
    dropObj(d);
  }
  // The byte of screen column col, row row (from the top) in the video memory.
  static int screenByte(int col, int row) {
    return vbePeek(static_cast<uint32_t>(row) * static_cast<uint32_t>(vbePitch()) + static_cast<uint32_t>(col));
  }

  TempDir dir;
  std::string screen = dir.file("screen.png");
  Display* disp = nullptr;
};
