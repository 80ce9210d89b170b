// The host's files on Windows: opening the files the machine reads (memory
// images and the -i serial input), "serialout.txt", its lock (one emulator
// per folder) and its identity, for -i of the file itself; and the files the
// emulator writes whole ("blob", "screendump"). Windows has no FIFOs to wait on.
//
// Everything is opened in binary mode: a 0x1A byte is data, not the end of
// the file, and a 0x0A is written as it is. The monitor takes LF, CR and
// CR LF line ends alike.
#include "ostrel.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <ctime>
#include <string>

FILE *open_for_reading(const char *path) {
  FILE *f = fopen(path, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

int open_serial_out_file(const char *name, int &fd) {
  fd = _open(name, _O_RDWR | _O_CREAT | _O_BINARY, 0666);
  if (fd < 0) return serial_out_unavailable;
  // Two emulators writing one file would each keep a fraction of their
  // output. The lock is one byte far past any data, so it keeps out only a
  // second emulator's lock, never a reader or the file's own writes, and it
  // goes with the process.
  HANDLE h = HANDLE(_get_osfhandle(fd));
  OVERLAPPED at = {};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return GetLastError() == ERROR_LOCK_VIOLATION ? serial_out_in_use : serial_out_unavailable;
  return serial_out_ready;
}

// _fstat gives disk files no device or inode number; the volume's serial
// number and the file index are what tell one file from another.
bool same_file(FILE *f, int fd) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(HANDLE(_get_osfhandle(_fileno(f))), &a) ||
      !GetFileInformationByHandle(HANDLE(_get_osfhandle(fd)), &b))
    return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool is_regular_file(int fd) { return GetFileType(HANDLE(_get_osfhandle(fd))) == FILE_TYPE_DISK; }

bool empty_file(int fd) { return _chsize(fd, 0) == 0; }

namespace {

// A new file in `folder` that was not there before.
HANDLE create_new(const std::string &folder, const char *stem, std::string &name, DWORD flags) {
  static unsigned serial;
  for (int tries = 0; tries < 100; tries++) {
    name = folder + "\\" + stem + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(serial++);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FILE *make_temp_file() {
  // The user's temporary folder (tmpfile() would use the drive's root,
  // which a standard user cannot write), or else this folder, which holds
  // "serialout.txt". Deleted when closed, at the latest when the process ends.
  char tmp[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof tmp, tmp);
  std::string folders[] = {n > 0 && n < sizeof tmp ? std::string(tmp, n) : std::string("."), "."};
  for (std::string &folder : folders) {
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    std::string name;
    HANDLE h = create_new(folder, "ostrel-copy", name, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    if (h == INVALID_HANDLE_VALUE) continue;
    int fd = _open_osfhandle(intptr_t(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      continue;
    }
    FILE *f = _fdopen(fd, "w+b");
    if (f) return f;
    _close(fd);
  }
  return nullptr;
}

const char *write_whole_file(const char *path, const void *data, size_t size) {
  std::string temp;
  HANDLE h = create_new(".", path, temp, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return "no new file can be made in this folder";
  const char *why = nullptr;
  DWORD written = 0;
  if (!WriteFile(h, data, DWORD(size), &written, nullptr) || written != size) why = "the disk did not take it";
  if (!CloseHandle(h) && !why) why = "the disk did not take it";
  // Replaces whatever has the name, a link included.
  if (!why && !MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) why = "it cannot take the name";
  if (why) DeleteFileA(temp.c_str());
  return why;
}

int file_descriptor(FILE *f) { return _fileno(f); }

// Windows creates by name: the folder's handle is no more than a yes.
int open_tapes_folder() { return _mkdir("tapes") == 0 || errno == EEXIST ? 0 : -1; }

int create_in_folder(int, const char *name) {
  return _open((std::string("tapes/") + name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
               _S_IREAD | _S_IWRITE);
}

void close_folder(int) {}

int write_and_close(int fd, const void *data, size_t size) {
  int error = 0;
  for (size_t done = 0; done < size && !error;) {
    int n = _write(fd, static_cast<const char *>(data) + done, unsigned(size - done));
    if (n > 0) done += size_t(n);
    else error = n == 0 ? ENOSPC : errno;
  }
  if (_close(fd) != 0 && !error) error = errno;
  return error;
}

bool is_symbolic_link(const char *) { return false; }

void local_time(long long seconds, tm &out) {
  time_t t = time_t(seconds);
  localtime_s(&out, &t);
}
