// The files the program touches in its folder, run as the real binary
// headless: what a symbolic link there may and may not make it write, the
// one-per-folder lock, the helper programs it looks for, reads that give way
// to a quit however large the file, and the copy that -i serialout.txt
// reads when the temporary folder is full.
#include "images.h"
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

const std::string victim_text = "the victim's own content\n";

bool is_link(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The bytes the program has read so far (Linux's /proc), or -1.
long long bytes_read(const running_program &p) {
  std::ifstream io("/proc/" + std::to_string(p.pid) + "/io");
  std::string key;
  long long value;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A symbolic link in the folder, from an unpacked archive say, pointing at a
// file outside it: the victim stays as it was, and the name in the folder
// is the program's own file, or the start is refused.
struct link_case {
  const char *name;
  const char *link;        // the name in the folder that is a link to the victim
  bool victim_exists;      // false: a dangling link, whose target must not appear
  int status;              // how the run ends: 0 (stopped by SIGTERM once blob is there) or 3
};

class folder_link : public ::testing::TestWithParam<link_case> {};

TEST_P(folder_link, never_writes_through_to_the_victim) {
  const link_case &c = GetParam();
  temp_folder folder, elsewhere;
  const std::string &dir = folder.path;
  std::string victim = elsewhere.path + "/victim";
  if (c.victim_exists) write_file(victim, victim_text);
  put_images(dir, built_monitor());  // 2 KiB: "blob" is written
  ASSERT_EQ(symlink(victim.c_str(), (dir + "/" + c.link).c_str()), 0);
  run_options o;
  o.dir = dir;
  running_program p = start_program({ostrel_binary()}, o);
  if (c.status == 0) {
    EXPECT_TRUE(comes_true(p, [&] { return !is_link(dir + "/blob") && file_exists(dir + "/blob"); }))
        << stderr_so_far(p);
  }
  run_result r = stop_program(p, c.status == 0 ? SIGTERM : 0, 10000);
  EXPECT_EQ(r.exit_status, c.status) << r.err;
  if (c.status == 3) {
    EXPECT_NE(r.err.find("serialout.txt is a symbolic link"), std::string::npos) << r.err;
  }
  if (c.victim_exists) {
    EXPECT_EQ(read_file(victim), victim_text);
  } else {
    EXPECT_FALSE(file_exists(victim)) << "the dangling link created its target";
  }
  if (std::string(c.link) == "blob") {
    EXPECT_FALSE(is_link(dir + "/blob")) << "the link should be replaced by the program's own file";
    EXPECT_EQ(read_file(dir + "/blob").size(), 2048u);
  }
}

INSTANTIATE_TEST_SUITE_P(shell, folder_link, ::testing::Values(
    link_case{"blob_to_a_file", "blob", true, 0},
    link_case{"blob_dangling", "blob", false, 0},
    link_case{"serialout_to_a_file", "serialout.txt", true, 3},
    link_case{"serialout_dangling", "serialout.txt", false, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// A link to a device stays usable as "serialout.txt" (a serial line, or
// /dev/null to throw the output away). The lock is the folder's: two
// emulators in two folders whose "serialout.txt" is the same device both
// run, while a second one in the same folder is still turned away.
TEST(host_files, two_folders_one_device_both_run) {
  temp_folder a, b;
  for (const std::string &dir : {a.path, b.path}) {
    put_images(dir, built_monitor());
    ASSERT_EQ(symlink("/dev/null", (dir + "/serialout.txt").c_str()), 0);
  }
  run_options oa, ob;
  oa.dir = a.path;
  ob.dir = b.path;
  running_program pa = start_program({ostrel_binary()}, oa);
  ASSERT_TRUE(comes_true(pa, [&] { return file_exists(a.path + "/blob"); })) << stderr_so_far(pa);
  running_program pb = start_program({ostrel_binary()}, ob);
  EXPECT_TRUE(comes_true(pb, [&] { return file_exists(b.path + "/blob"); })) << stderr_so_far(pb);
  EXPECT_FALSE(wait_for_exit(pb, 0)) << stderr_so_far(pb);
  // The same folder as the first: in use.
  run_result third = run_program({ostrel_binary()}, oa);
  EXPECT_EQ(third.exit_status, 3) << third.err;
  run_result ra = stop_program(pa, SIGTERM, 10000), rb = stop_program(pb, SIGTERM, 10000);
  EXPECT_EQ(ra.exit_status, 0) << ra.err;
  EXPECT_EQ(rb.exit_status, 0) << rb.err;
}

// A message box is drawn by zenity or xmessage, looked for in PATH's
// absolute folders only. An empty entry, or no PATH at all, must not run a
// program of the current folder, where an archive may have put one.
struct path_case {
  const char *name;
  const char *path;  // "-" unset; %B the folder with a real helper in it
  bool helper_runs;  // the marker-writing zenity in %B
};

class helper_search : public ::testing::TestWithParam<path_case> {};

TEST_P(helper_search, never_runs_a_program_of_the_current_folder) {
  const path_case &c = GetParam();
  temp_folder folder, tools;
  const std::string &dir = folder.path;
  // No images: "Error opening nassys3.nal" is shown in a box. The zenity
  // here and the one in the tools folder each leave a mark of their own.
  std::string marker = dir + "/zenity_ran";
  write_file(dir + "/zenity", "#!/bin/sh\necho current_folder >> " + marker + "\n");
  write_file(tools.path + "/zenity", "#!/bin/sh\necho tools_folder >> " + marker + "\n");
  chmod((dir + "/zenity").c_str(), 0755);
  chmod((tools.path + "/zenity").c_str(), 0755);
  std::string path = c.path;
  for (size_t at; (at = path.find("%B")) != std::string::npos;) path.replace(at, 2, tools.path);
  // A display that is not there: SDL fails, and the failure is a box.
  std::vector<std::string> argv = {"/usr/bin/env", "-u", "SDL_VIDEODRIVER"};
  if (path == "-") {
    argv.push_back("-u");
    argv.push_back("PATH");
  } else {
    argv.push_back("PATH=" + path);
  }
  argv.insert(argv.end(), {"DISPLAY=:65000", ostrel_binary()});
  run_options o;
  o.dir = dir;
  o.headless = false;
  run_result r = run_program(argv, o);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_EQ(read_file(marker), c.helper_runs ? "tools_folder\n" : "");
}

INSTANTIATE_TEST_SUITE_P(shell, helper_search, ::testing::Values(
    path_case{"path_unset", "-", false},
    path_case{"empty_entry", "/nonexistent::/also/nonexistent", false},
    path_case{"dot_entry", ".:/nonexistent", false},
    path_case{"relative_entry", "nonexistent:./", false},
    path_case{"absolute_folder_is_searched", "/nonexistent::%B", true}),
    [](const auto &info) { return std::string(info.param.name); });

// "-i serialout.txt" reads the last transcript from a copy. A temporary
// folder that cannot take the whole copy (here: a file size limit of
// 16 KiB, as a full 16 KiB folder would be) fails the start with a message,
// and the transcript is kept whole.
TEST(host_files, copy_cut_short_keeps_the_transcript) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  std::string transcript;
  for (int i = 0; transcript.size() < 100000; i++) transcript += "line " + std::to_string(i) + " of the tape\n";
  write_file(dir + "/serialout.txt", transcript);
  run_options o;
  o.dir = dir;
  // ulimit -f counts 512-byte blocks; an ignored SIGXFSZ makes the write fail instead.
  run_result r = run_program({"/bin/sh", "-c", "ulimit -f 32; trap '' XFSZ; exec \"$0\" -i serialout.txt",
                              ostrel_binary()},
                             o);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_NE(r.err.find("Error copying serialout.txt"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), transcript);
}

// A quit while -i serialout.txt is copied, a transcript of 1 GB: the copy
// gives way at once, and the transcript is kept, as for a failed start.
TEST(host_files, quit_during_the_copy_keeps_the_transcript) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  // Text where serial input is judged (its first 4 KiB), a sparse rest.
  const off_t size = off_t(1) << 30;
  std::string head_text = previous;
  while (head_text.size() < 8192) head_text += "more of the transcript\n";
  write_file(dir + "/serialout.txt", head_text);
  ASSERT_EQ(truncate((dir + "/serialout.txt").c_str(), size), 0);
  run_options o;
  o.dir = dir;
  running_program p = start_program({ostrel_binary(), "-i", "serialout.txt"}, o);
  EXPECT_TRUE(comes_true(p, [&] { return bytes_read(p) > (32 << 20); })) << "the copy never began";
  auto [ended, ms, r] = signal_and_time_exit(p, SIGTERM);
  EXPECT_TRUE(ended) << "still running " << exit_bound_ms << " ms after the signal";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir + "/serialout.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size) << "the transcript was emptied";
  std::ifstream f(dir + "/serialout.txt", std::ios::binary);
  std::string head(previous.size(), '\0');
  f.read(head.data(), std::streamsize(head.size()));
  EXPECT_EQ(head, previous);
  RecordProperty("exit_ms", ms);
}

}  // namespace
