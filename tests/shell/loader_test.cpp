// The ".nal" loader: records read the way scanf's %x reads them.
#include "machine_state.h"

#include <map>

struct nal_case {
  const char *name;
  const char *text;
  std::map<unsigned, uint8_t> memory;  // addresses expected non-zero afterwards; all others stay 0
  int count;                           // bytes stored, as the verbose report gives it
};

static std::string loaded_count_report(int n) { return "Successfully loaded " + std::to_string(n) + " bytes\n"; }

class nal_text : public machine_test, public ::testing::WithParamInterface<nal_case> {};

TEST_P(nal_text, loads) {
  const nal_case &c = GetParam();
  write_file("image.nal", c.text);
  verbose = 1;
  ::testing::internal::CaptureStderr();
  load_nascom("image.nal");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Loading image.nal\n" + loaded_count_report(c.count));
  for (unsigned a = 0; a < 65536; a++) {
    auto it = c.memory.find(a);
    uint8_t want = it == c.memory.end() ? 0 : it->second;
    ASSERT_EQ(ram_get(a), want) << "address " << std::hex << a;
  }
  EXPECT_FALSE(file_exists("blob"));
}

// The page loads a large image in parts: each stops at a line end at or past
// its size, and the next seeks there. Parts of any size load as the whole does.
TEST_P(nal_text, loads_the_same_in_parts) {
  const nal_case &c = GetParam();
  write_file("image.nal", c.text);
  for (long size : {0L, 1L, 7L, 30L}) {
    clear_machine();
    long long count = 0;
    FILE *f = fopen("image.nal", "rb");
    ASSERT_NE(f, nullptr);
    for (long at = 0; fseek(f, at, SEEK_SET) == 0;) {
      count += load_records(f, at + size);
      long next = ftell(f);
      if (fgetc(f) == EOF) break;
      ASSERT_GT(next, at) << "a part must move on";
      at = next;
    }
    fclose(f);
    EXPECT_EQ(count, c.count) << "parts of " << size;
    for (unsigned a = 0; a < 65536; a++) {
      auto it = c.memory.find(a);
      ASSERT_EQ(ram_get(a), it == c.memory.end() ? 0 : it->second) << "parts of " << size << ", address " << std::hex << a;
    }
  }
}

static const std::map<unsigned, uint8_t> eight_at_1000 = {{0x1000, 1}, {0x1001, 2}, {0x1002, 3}, {0x1003, 4},
                                                         {0x1004, 5}, {0x1005, 6}, {0x1006, 7}, {0x1007, 8}};

INSTANTIATE_TEST_SUITE_P(loader, nal_text, ::testing::Values(
    nal_case{"one_record_checksum_ignored", "1000 01 02 03 04 05 06 07 08 24\n", eight_at_1000, 8},
    nal_case{"no_final_newline", "1000 01 02 03 04 05 06 07 08", eight_at_1000, 8},
    nal_case{"prefix_case_sign_and_tabs", "0x1000\t0X01 2 +03 04 05 06 07 8 ; text\n", eight_at_1000, 8},
    nal_case{"address_wraps", "FFFC 11 22 33 44 55 66 77 88\n",
             {{0xFFFC, 0x11}, {0xFFFD, 0x22}, {0xFFFE, 0x33}, {0xFFFF, 0x44},
              {0x0000, 0x55}, {0x0001, 0x66}, {0x0002, 0x77}, {0x0003, 0x88}}, 8},
    nal_case{"low_16_address_bits_low_8_data_bits", "12345 1AB 02 03 04 05 06 07 08\n",
             {{0x2345, 0xAB}, {0x2346, 2}, {0x2347, 3}, {0x2348, 4},
              {0x2349, 5}, {0x234A, 6}, {0x234B, 7}, {0x234C, 8}}, 8},
    // The short line's address and bytes 0-2, then the next line's address
    // (low 8 bits 00) and four bytes; the rest of that line is skipped.
    nal_case{"record_spans_lines", "2000 01 02 03\n3010 04 05 06 07 08 09 0A 0B\n",
             {{0x2000, 1}, {0x2001, 2}, {0x2002, 3}, {0x2003, 0x10},
              {0x2004, 4}, {0x2005, 5}, {0x2006, 6}, {0x2007, 7}}, 8},
    nal_case{"blank_and_text_lines_skipped", "\n; Ostrel image\n\nhello 1000\n1000 01 02 03 04 05 06 07 08\n\n",
             eight_at_1000, 8},
    // Broken off at a non-hex character: nothing stored, and the next line is read afresh.
    nal_case{"partial_record_dropped", "2000 01 02 zz 04 05 06 07 08\n1000 01 02 03 04 05 06 07 08\n",
             eight_at_1000, 8},
    nal_case{"partial_last_record_dropped", "1000 01 02 03 04 05 06 07 08\n2000 01 02", eight_at_1000, 8},
    nal_case{"overlap_counts_again", "1000 01 02 03 04 05 06 07 08\n1000 01 02 03 04 05 06 07 08\n",
             eight_at_1000, 16},
    nal_case{"later_record_wins", "1000 FF FF FF FF FF FF FF FF\n1000 01 02 03 04 05 06 07 08\n",
             eight_at_1000, 16},
    nal_case{"empty_file", "", {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, loader_writes_rom_areas_and_does_not_count) {
  write_file("image.nal", "0000 C3 00 00 00 00 00 00 00\n080A 41 41 41 41 41 41 41 41\nFFF8 01 01 01 01 01 01 01 01\n");
  load_nascom("image.nal");
  EXPECT_EQ(ram_get(0x0000), 0xC3);
  EXPECT_EQ(ram_get(0x080A), 0x41);
  EXPECT_EQ(ram_get(0xFFFF), 0x01);
  EXPECT_EQ(framebuffer_generation.load(), 0);
}

// records of 8 bytes at 0x4000 upward, each byte the low bits of its address
static std::string records(int n) {
  std::string s;
  char line[64];
  for (int r = 0; r < n; r++) {
    unsigned a = 0x4000 + 8 * r;
    snprintf(line, sizeof line, "%04X %02X %02X %02X %02X %02X %02X %02X %02X\n", a, a & 0xFF, (a + 1) & 0xFF,
             (a + 2) & 0xFF, (a + 3) & 0xFF, (a + 4) & 0xFF, (a + 5) & 0xFF, (a + 6) & 0xFF, (a + 7) & 0xFF);
    s += line;
  }
  return s;
}

class blob_size : public machine_test, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(blob_size, written_only_after_exactly_2048_bytes) {
  auto [n, written] = GetParam();
  for (unsigned a = 0; a < 0x800; a++) ram_set(a, (uint8_t)(a * 7));
  write_file("image.nal", records(n));
  load_nascom("image.nal");
  ASSERT_EQ(file_exists("blob"), written);
  if (!written) return;
  // memory's first 2 KiB, not the image just read
  std::string want;
  for (unsigned a = 0; a < 0x800; a++) want += (char)ram_get(a);
  EXPECT_EQ(read_file("blob"), want);
}

INSTANTIATE_TEST_SUITE_P(loader, blob_size,
                         ::testing::Values(std::pair{255, false}, std::pair{256, true}, std::pair{257, false}));

TEST_F(machine_test, blob_that_cannot_be_written_is_reported_not_fatal) {
  ASSERT_EQ(mkdir("blob", 0755), 0);
  write_file("image.nal", records(256));
  ::testing::internal::CaptureStderr();
  load_nascom("image.nal");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error writing blob\n");
  EXPECT_EQ(ram_get(0x4000), 0x00);
  EXPECT_EQ(ram_get(0x4001), 0x01);
}

TEST_F(machine_test, unopenable_image_exits_1) {
  EXPECT_EXIT(load_nascom("missing.nal"), ::testing::ExitedWithCode(1), "^Error opening missing.nal\n$");
}
