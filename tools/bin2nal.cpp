// bin2nal: turn an assembled ROM binary into a Nascom ".nal" text image.
//
//   bin2nal <binary> <load address, hex> <output.nal> <title>
//
// Each record is the address and eight data bytes in hex, then the checksum
// that Nascom tapes carry (the low byte of the sum of the two address bytes
// and the eight data bytes), which the emulator's loader reads past. The
// last record is padded with zeros. The first line names the image, so that
// the run script can tell the project's own images from a user's.
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s <binary> <load address, hex> <output.nal> <title>\n", argv[0]);
    return 2;
  }
  FILE *in = fopen(argv[1], "rb");
  if (!in) {
    fprintf(stderr, "bin2nal: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes;
  for (int c; (c = fgetc(in)) != EOF;) bytes.push_back((unsigned char)c);
  fclose(in);
  unsigned long base = strtoul(argv[2], nullptr, 16);
  if (base + bytes.size() > 0x10000) {
    fprintf(stderr, "bin2nal: %zu bytes at %04lX run past the end of memory\n", bytes.size(), base);
    return 1;
  }
  while (bytes.size() % 8) bytes.push_back(0);

  FILE *out = fopen(argv[3], "w");
  if (!out) {
    fprintf(stderr, "bin2nal: cannot create %s\n", argv[3]);
    return 1;
  }
  fprintf(out, "; Ostrel %s\n", argv[4]);
  for (size_t i = 0; i < bytes.size(); i += 8) {
    unsigned addr = (unsigned)(base + i);
    unsigned sum = (addr >> 8) + (addr & 0xFF);
    fprintf(out, "%04X", addr);
    for (size_t j = 0; j < 8; j++) {
      fprintf(out, " %02X", bytes[i + j]);
      sum += bytes[i + j];
    }
    fprintf(out, " %02X\n", sum & 0xFF);
  }
  if (fclose(out) != 0) {
    fprintf(stderr, "bin2nal: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
