// The machine a person sees and types on: the real program in a real X
// window (Xvfb), keys pressed with xdotool, the window read back with xwd.
//
// The program runs keyscan.asm, which shows the ten key matrix rows as '*'
// and '.' cells. For each set of held keys the test asks for a screen dump
// (the End key), checks that the matrix rows in it are what those keys set,
// and checks that the window shows, pixel for pixel, that video memory
// drawn with the font: line 15 on top, cells touching, row 15 of a glyph
// never drawn.
#include "font.h"
#include "nascom_map.h"
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <thread>


// A picture as the window shows it: lit (green) or dark (black) pixels.
struct picture {
  int w = 0, h = 0;
  std::vector<uint8_t> lit;
  std::string fault;  // a pixel of another colour, if any
};

static unsigned channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

// An xwd file (ZPixmap, true colour, 24 or 32 bits a pixel) as lit/dark pixels.
static picture read_xwd(const std::string &f) {
  picture p;
  if (f.size() < 100) { p.fault = "short xwd file"; return p; }
  uint32_t header_size = be32(f, 0), format = be32(f, 8), width = be32(f, 16), height = be32(f, 20);
  uint32_t byte_order = be32(f, 28), bpp = be32(f, 44), bpl = be32(f, 48);
  uint32_t rmask = be32(f, 56), gmask = be32(f, 60), bmask = be32(f, 64), ncolors = be32(f, 76);
  if (format != 2 || (bpp != 32 && bpp != 24)) { p.fault = "unexpected xwd pixel format"; return p; }
  size_t data = header_size + 12 * (size_t)ncolors;
  if (f.size() < data + (size_t)bpl * height) { p.fault = "truncated xwd file"; return p; }
  p.w = width, p.h = height;
  p.lit.resize((size_t)width * height);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      const uint8_t *b = (const uint8_t *)f.data() + data + (size_t)y * bpl + x * (bpp / 8);
      uint32_t v = 0;
      for (uint32_t i = 0; i < bpp / 8; i++) v |= (uint32_t)b[i] << (byte_order == 0 ? 8 * i : 8 * (bpp / 8 - 1 - i));
      unsigned r = channel(v, rmask), g = channel(v, gmask), bl = channel(v, bmask);
      bool green = r == 0 && g == 255 && bl == 0, black = r == 0 && g == 0 && bl == 0;
      if (!green && !black && p.fault.empty())
        p.fault = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is neither black nor green";
      p.lit[(size_t)y * width + x] = green;
    }
  return p;
}

// Video memory (a 1024-byte screen dump) drawn as the window must show it.
static picture render(const std::string &video) {
  picture p;
  p.w = screen_width, p.h = screen_height;
  p.lit = expected_screen(video, nascom_font_raw);
  return p;
}

// xdotool presses a modifier keysym such as Control_R together with the
// first key of its modifier (Control_L), which would hide whether the two
// Ctrl keys are told apart. So keys go by X keycode, read from the server's
// own keymap; a name the keymap does not give plainly is passed on as it is.
static std::string keycode(const std::string &keymap, const std::string &name) {
  // "key <RCTL> {         [       Control_R ] };" names the key; "<RCTL> = 105;" numbers it.
  for (size_t at = keymap.find("key <"); at != std::string::npos; at = keymap.find("key <", at + 1)) {
    size_t close = keymap.find('>', at);
    if (close == std::string::npos) break;
    size_t i = keymap.find_first_not_of(' ', close + 1);
    if (i == std::string::npos || keymap[i] != '{') continue;
    i = keymap.find_first_not_of(' ', i + 1);
    if (i == std::string::npos || keymap[i] != '[') continue;
    i = keymap.find_first_not_of(' ', i + 1);
    size_t end = keymap.find_first_of(" ,]", i);
    if (i == std::string::npos || keymap.compare(i, end - i, name) != 0) continue;
    std::string alias = keymap.substr(at + 4, close - at - 3) + " = ";  // "<RCTL> = "
    size_t def = keymap.find(alias);
    if (def != std::string::npos) return std::to_string(atoi(keymap.c_str() + def + alias.size()));
  }
  return name;
}

static std::string keycodes(const std::string &keymap, const std::string &names) {
  std::string out, name;
  std::istringstream words(names);
  while (words >> name) {
    if (!out.empty()) out += ' ';
    out += keycode(keymap, name);
  }
  return out;
}

class window : public ::testing::Test {
protected:
  xvfb_server xvfb;
  temp_folder folder;
  const std::string dir = folder.path;
  std::string win, keymap;
  std::thread program;
  run_result result;
  int scale = 1;  // window pixels to an emulated pixel, each way

  void SetUp() override {
    SKIP_UNLESS_INSTALLED("Xvfb", "xdotool", "xwd", "xkbcomp");
    ASSERT_TRUE(xvfb.start()) << "Xvfb did not start";
    // Under a real display the desktop libraries below SDL (D-Bus, Mesa) keep
    // memory until exit that LeakSanitizer cannot tell from a leak; the
    // headless runs check the program's own memory.
    if (const char *asan = getenv("ASAN_OPTIONS")) setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    ASSERT_TRUE(shell_run("xkbcomp -xkb \"$DISPLAY\" - 2>/dev/null", &keymap)) << "cannot read the keymap";

    put_images(dir, read_file(KEYSCAN_IMAGE));
    program = std::thread([this] {
      run_options o;
      o.dir = dir;
      o.headless = false;
      o.timeout_ms = 60000;
      result = run_program({ostrel_binary()}, o);
    });
    win = focus_window("Nascom II");
    ASSERT_FALSE(win.empty()) << "no window titled Nascom II";
  }

  void TearDown() override {
    if (program.joinable()) {
      shell_run("xdotool key Escape");
      program.join();
    }
  }

  // The End key's dump of video memory, once keyscan has drawn the title.
  std::string screen_dump() {
    for (int tries = 0; tries < 50; tries++) {
      shell_run("xdotool key End");
      pause_ms(200);
      std::string d = read_file(dir + "/screendump");
      if (d.size() == video_size && video_line(d, video_top_line).compare(0, 10, "Key matrix") == 0) return d;
    }
    return "";
  }

  // Hold `keys`, then check the matrix rows keyscan shows and the picture.
  void check_held(const std::string &keys, const std::array<uint8_t, 10> &rows) {
    SCOPED_TRACE("keys held: " + (keys.empty() ? std::string("none") : keys));
    std::string codes = keycodes(keymap, keys);
    if (!keys.empty()) {
      ASSERT_TRUE(shell_run("xdotool keydown " + codes));
    }
    pause_ms(300);
    std::string video = screen_dump();
    ASSERT_EQ(video.size(), 1024u) << "no screen dump with keyscan's title";
    for (int r = 0; r < 10; r++) {
      std::string want;
      for (int b = 7; b >= 0; b--) want += (rows[r] >> b) & 1 ? '*' : '.';
      EXPECT_EQ(video_line(video, r).substr(0, 8), want) << "matrix row " << r;
    }
    pause_ms(300);  // the window catches up with the last redraw
    std::string shot = dir + "/window.xwd";
    ASSERT_TRUE(shell_run("xwd -silent -id " + win + " -out " + shot));
    picture seen = read_xwd(read_file(shot)), want = render(video);
    EXPECT_EQ(seen.fault, "");
    ASSERT_EQ(seen.w, screen_width * scale);
    ASSERT_EQ(seen.h, screen_height * scale);
    // Scaled, every window pixel is its emulated pixel's colour: blocks, no blur.
    int wrong = 0;
    for (int y = 0; y < seen.h; y++)
      for (int x = 0; x < seen.w; x++)
        if (seen.lit[y * seen.w + x] != want.lit[y / scale * screen_width + x / scale] && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " differs from the font rendering";
        }
    EXPECT_EQ(wrong, 0);
    if (!keys.empty()) {
      ASSERT_TRUE(shell_run("xdotool keyup " + codes));
    }
  }
};

TEST_F(window, keys_reach_the_matrix_and_the_screen_shows_video_memory) {
  ASSERT_NO_FATAL_FAILURE(check_held("", {}));
  ASSERT_NO_FATAL_FAILURE(check_held("a", {0, 0, 0, 0, 0x10}));
  ASSERT_NO_FATAL_FAILURE(check_held("Shift_L 2", {0x10, 0, 0, 0, 0, 0, 0x08}));
  ASSERT_NO_FATAL_FAILURE(check_held("Return KP_Enter", {0, 0, 0, 0, 0, 0, 0, 0, 0x42}));
  ASSERT_NO_FATAL_FAILURE(check_held("Up Left Down Right", {0, 0x40, 0x40, 0x40, 0x40}));
  ASSERT_NO_FATAL_FAILURE(check_held("Control_L", {0x08}));
  ASSERT_NO_FATAL_FAILURE(check_held("Control_R", {0x20}));
  ASSERT_NO_FATAL_FAILURE(check_held("Tab F1", {}));  // keys with no matrix position
  ASSERT_NO_FATAL_FAILURE(check_held("a Shift_R 2 Return Control_L Control_R Up Tab",
                                     {0x38, 0x40, 0, 0, 0x10, 0, 0x08, 0, 0x02}));
  ASSERT_NO_FATAL_FAILURE(check_held("", {}));
  // Escape ends the program, and with status 0.
  ASSERT_TRUE(shell_run("xdotool key Escape"));
  program.join();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// When the X server goes away under it, the program ends at once with the
// status of a display failure instead of hanging in its exit handlers.
TEST_F(window, lost_display_ends_with_status_1) {
  ASSERT_EQ(screen_dump().size(), 1024u);
  kill(xvfb.pid, SIGTERM);
  waitpid(xvfb.pid, nullptr, 0);
  xvfb.pid = -1;
  program.join();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("Lost the connection to the display\n"), std::string::npos) << result.err;
}

// tools/run.sh --scale 3 hands the scaling to SDL 1.2's compatibility layer
// through these two variables: a 1152 x 720 window, each emulated pixel a
// crisp 3 x 3 block.
class scaled_window : public window {
protected:
  void SetUp() override {
    scale = 3;
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 1);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 1);
    window::SetUp();
  }
  void TearDown() override {
    window::TearDown();
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    unsetenv("SDL12COMPAT_SCALE_METHOD");
  }
};

TEST_F(scaled_window, scale_3_shows_each_pixel_as_a_block) {
  ASSERT_NO_FATAL_FAILURE(check_held("", {}));
  ASSERT_NO_FATAL_FAILURE(check_held("a Shift_L", {0x10, 0, 0, 0, 0x10}));
}
