// The message-box layer: standard error always, a dialog only with a
// desktop and a real video driver (zenity, else xmessage), started without
// a shell and waited for. A stand-in on PATH records how it was called.
#include "machine_state.h"
#include "msgbox.h"
#include "internals.h"

#include <sys/stat.h>

#include <chrono>

struct box_case {
  const char *name;
  const char *display, *wayland, *driver;  // environment; null = unset
  int icon;
  bool dialog;                             // whether zenity must be started
};

class message_boxes : public machine_test, public ::testing::WithParamInterface<box_case> {
protected:
  std::string saved_path;
  void SetUp() override {
    machine_test::SetUp();
    saved_path = getenv("PATH") ? getenv("PATH") : "";
    // Writes each argument on a line of its own, then takes its time, as a
    // person would before pressing OK.
    write_file("zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\nsleep 0.3\nmv args.tmp args\n");
    chmod("zenity", 0755);
    setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    machine_test::TearDown();
  }
};

static void set_or_unset(const char *name, const char *value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

TEST_P(message_boxes, shown_as_the_session_allows) {
  const box_case &c = GetParam();
  set_or_unset("DISPLAY", c.display);
  set_or_unset("WAYLAND_DISPLAY", c.wayland);
  set_or_unset("SDL_VIDEODRIVER", c.driver);
  const char text[] = "<b>Error</b> opening $(rm -rf x) `a` \\n 'q' \"d\" & %s";
  ::testing::internal::CaptureStderr();
  auto t0 = std::chrono::steady_clock::now();
  message_box(text, c.icon);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(text) + "\n");
  if (c.dialog) {
    // Returned only once the dialog was closed, and got the text as one word.
    ASSERT_TRUE(file_exists("args"));
    EXPECT_EQ(read_file("args"), std::string(c.icon == MB_ICONERROR ? "--error" : "--info") +
                                     "\n--title=Ostrel\n--no-markup\n--text\n" + text + "\n");
  } else {
    EXPECT_FALSE(file_exists("args"));
    EXPECT_FALSE(file_exists("args.tmp"));
    EXPECT_LT(waited, 0.25);
  }
}

INSTANTIATE_TEST_SUITE_P(msgbox, message_boxes, ::testing::Values(
    box_case{"x11_error", ":99", nullptr, nullptr, MB_ICONERROR, true},
    box_case{"x11_information", ":99", nullptr, "x11", MB_ICONINFORMATION, true},
    box_case{"wayland", nullptr, "wayland-0", nullptr, MB_ICONINFORMATION, true},
    box_case{"dummy_driver", ":99", nullptr, "dummy", MB_ICONERROR, false},
    box_case{"dummy_driver_in_capitals", ":99", nullptr, "DUMMY", MB_ICONERROR, false},
    box_case{"dummy_prefix_is_another_driver", ":99", nullptr, "dummyx", MB_ICONERROR, true},
    box_case{"no_desktop", nullptr, nullptr, nullptr, MB_ICONERROR, false},
    box_case{"empty_display", "", nullptr, nullptr, MB_ICONINFORMATION, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, text_ending_in_newline_gets_no_second_one) {
  ::testing::internal::CaptureStderr();
  message_box("Unable to set video: none\n", MB_ICONERROR);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to set video: none\n");
}

// A path far longer than msg is cut to fit, terminated, and shown.
TEST_F(machine_test, overlong_message_is_cut_to_msg) {
  std::string path(10000, 'p');
  ::testing::internal::CaptureStderr();
  message(MB_ICONINFORMATION, "Error opening %s", path.c_str());
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, ("Error opening " + path).substr(0, sizeof msg - 1) + "\n");
  EXPECT_EQ(strlen(msg), sizeof msg - 1);
}

// Without zenity on PATH, xmessage shows the box: no shell, and the text
// reaches it on its standard input, byte for byte, never as an argument
// that could be taken for an option. A stand-in records both.
TEST_F(machine_test, without_zenity_xmessage_gets_the_text_on_its_input) {
  std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
  write_file("xmessage", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\n"
                         "/bin/cat > text.tmp\n/bin/mv args.tmp args\n/bin/mv text.tmp text\n");
  chmod("xmessage", 0755);
  setenv("PATH", dir.c_str(), 1);
  setenv("DISPLAY", ":99", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  const char text[] = "-v <b>Error</b> $(rm -rf x) `a` 'q' & %s\nsecond line";
  ::testing::internal::CaptureStderr();
  message_box(text, MB_ICONERROR);
  ::testing::internal::GetCapturedStderr();
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_TRUE(file_exists("args"));
  EXPECT_EQ(read_file("args"), "-title\nOstrel\n-center\n-buttons\nOK:0\n-default\nOK\n-file\n-\n");
  EXPECT_EQ(read_file("text"), text);
}
