/*
 * Carries out file, folder, attribute, time and prompt requests, written in Windows terms, with
 * POSIX calls. A path first goes through HostPath, which turns backslashes into slashes and, where
 * a name is missing as spelled, asks the cached folder listings for an entry that differs only in
 * case; successful creations and removals are then reported back to that cache. Opened files are
 * entered in a process-wide share table that later opens, deletes and renames consult, and the
 * stream's destructor takes its entry out again. Failures returned through Failed leave their
 * error number per thread until TakeLastError collects it. Registry, shell link and restart
 * requests are plain refusals.
 */
#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "common/text.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

// The system's error number of the last call that failed here, for TakeLastError.
thread_local int LastError = 0;
// The default argument is evaluated at the call, so Failed(x) must directly follow the system call
// whose errno it should keep. Checks made by this code itself pass a number, as in Failed(false,
// EBUSY). The result comes back unchanged, which lets a return statement record the reason and
// fail in one step.
template <typename T>
T Failed(T result, int error = errno) {
  LastError = error;
  return result;
}

// The file system cannot refuse a second open the way Windows does, so the handles this process
// holds are kept here and checked against each other.
struct TOpenRecord {
  uint64_t Id;
  // Access is what the handle itself does, Share what it lets other handles do; both use the same
  // bits so that they can be masked against each other.
  uint32_t Access, Share;  // bit 0 read, bit 1 write
};
struct TShareTable {
  std::mutex Lock;
  // Keyed by device and inode, so two spellings or hard links of one file meet in the same list. A
  // list that becomes empty is erased by the stream destructor.
  std::map<std::pair<dev_t, ino_t>, std::vector<TOpenRecord>> Files;
  uint64_t NextId = 1;
};
// Built at the first use, which the language makes safe between threads; the table is shared by
// the whole process.
TShareTable& Shares() {
  static TShareTable table;
  return table;
}
// Takes the table's lock itself, and std::mutex is not recursive, so it must not be called by code
// that already holds it, such as the body of OpenFile.
bool IsOpenHere(const struct stat& st) {
  auto& t = Shares();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.Files.find({st.st_dev, st.st_ino});
  return it != t.Files.end() && !it->second.empty();
}

// Read gives 1, write 2 and both 3.
uint32_t AccessBits(TFileAccess a) {
  return a == TFileAccess::faRead ? 1u : a == TFileAccess::faWrite ? 2u : 3u;
}
// The bits others may use: exclusive leaves 0, deny-write leaves only read (1), and the remaining
// case allows both (3).
uint32_t ShareBits(TFileShare s) {
  return s == TFileShare::fsExclusive ? 0u : s == TFileShare::fsDenyWrite ? 1u : 3u;
}

// The entries of host folders by their upper case, for names that do not exist as spelled: a
// folder is read once and serves every look-up in it while it stays as it was (a name about to
// be created is looked up too, so without this extracting n files into one folder would read
// it n times). The changes made here update it; a folder changed by someone else shows a new
// modification time and is read again.
class TListings {
 public:
  // The spelling of the entry of folder dir that equals part but for case; empty when none.
  std::string Find(std::string dir, const std::string& part) {
    // One key per folder, however it is spelled: without a trailing slash.
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Held through the folder read as well, so two threads never fill the same listing at once.
    std::lock_guard<std::mutex> g(Lock);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return {};
    TListing& l = Folders[dir];
    // The stat above is made on each look-up; only a listing that is invalid or whose time differs
    // costs a new read.
    if (!l.Valid || !SameTime(l.Changed, st.st_mtim)) Read(dir, st, l);
    const auto it = l.ByUpper.find(UpperCase(part));
    return it == l.ByUpper.end() ? std::string() : it->second;
  }
  // A name made or removed here, by its host path.
  void Added(const std::string& host) { Change(host, true); }
  void Removed(const std::string& host) { Change(host, false); }

 private:
  struct TListing {
    bool Valid = false;
    struct timespec Changed = {};
    std::unordered_map<std::string, std::string> ByUpper;  // the first entry of each upper case
  };
  static bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
  // The time stored is the one taken before the folder was opened. An entry added during the read
  // then gives the folder a newer time, and the next Find reads again. If the folder cannot be
  // opened, the listing stays empty and invalid.
  static void Read(const std::string& dir, const struct stat& st, TListing& l) {
    l.ByUpper.clear();
    l.Valid = false;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = ::readdir(d)) l.ByUpper.emplace(UpperCase(e->d_name), e->d_name);
    ::closedir(d);
    l.Changed = st.st_mtim;
    l.Valid = true;
  }
  // Splits the host path into folder and name: "/tmp/a.txt" gives "/tmp" and "a.txt", "/a" gives
  // "/" and "a", and a bare "a" gives "." and "a". These folder keys must agree with the ones Find
  // makes.
  void Change(const std::string& host, bool added) {
    const size_t slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    std::lock_guard<std::mutex> g(Lock);
    const auto it = Folders.find(dir);
    // A folder that was never read, or is already marked invalid, needs no update, since the next
    // Find reads it anyway.
    if (it == Folders.end() || !it->second.Valid) return;
    TListing& l = it->second;
    struct stat st;
    // Changed by someone else as well: read again at the next look-up.
    if (::stat(dir.c_str(), &st) != 0) {
      l.Valid = false;
      return;
    }
    const std::string upper = UpperCase(name);
    if (added) {
      // emplace keeps an entry already there, in line with the rule that the first spelling of an
      // upper case wins.
      l.ByUpper.emplace(upper, name);
    } else {
      const auto entry = l.ByUpper.find(upper);
      if (entry != l.ByUpper.end() && entry->second == name) l.ByUpper.erase(entry);
      // Another entry of the same upper case may remain: read again to find it.
      l.Valid = false;
    }
    // Takes over the folder's new time so that a name added here does not by itself cause another
    // read. After a removal Valid is false and the read happens regardless.
    l.Changed = st.st_mtim;
  }
  std::mutex Lock;
  std::unordered_map<std::string, TListing> Folders;
};
TListings& Listings() {
  static TListings listings;
  return listings;
}

// The host path of a platform path, with names matched without regard to case as Windows does:
// a component that does not exist as spelled takes the spelling of an entry that differs only
// in case. What matches nothing stays as given (a name about to be created).
std::string HostPath(const std::string& path) {
  std::string host = TPosixPlatform::ToHost(path);
  struct stat st;
  // The usual case, a path that exists as spelled, ends here without touching the listings. lstat
  // is used so that a link whose target is missing still counts as an existing name.
  if (host.empty() || ::lstat(host.c_str(), &st) == 0) return host;
  std::string r;
  size_t start = 0;
  if (host[0] == '/') {
    r = "/";
    start = 1;
  }
  bool matching = true;
  // Rebuilds the path part by part. With "docs/read.txt" on disk, "Docs/Read.TXT" first finds
  // "docs" in ".", then "read.txt" in "docs/". The bound includes host.size() so that the empty
  // part after a trailing slash ends the loop normally and the slash is kept.
  while (start <= host.size()) {
    size_t sep = host.find('/', start);
    if (sep == std::string::npos) sep = host.size();
    std::string part = host.substr(start, sep - start);
    std::string dir = r.empty() ? "." : r;
    if (matching && !part.empty() && part != "." && part != ".." &&
        ::lstat((r + part).c_str(), &st) != 0) {
      const std::string found = Listings().Find(dir, part);
      // Once a part matches nothing, the parts below it cannot exist either, so the rest is copied
      // as given without further look-ups.
      matching = !found.empty();
      if (matching) part = found;
    }
    r += part;
    if (sep < host.size()) r += "/";
    start = sep + 1;
  }
  return r;
}

// Follows links: the result describes the target, and a link whose target is missing fails. An
// empty path fails without a system call.
bool StatPath(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(HostPath(path).c_str(), &st) == 0;
}

// A symbolic link (Windows reports links and junctions as reparse points).
bool IsLink(const std::string& path) {
  struct stat st;
  // HostPath keeps a trailing slash, and lstat on "link/" would look at the folder behind the
  // link, so the slashes come off before the test.
  std::string host = HostPath(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Looks at the owner's bit alone: mode 0464 is read-only although the group may write.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Anything that is not a folder is reported as faArchive. The name must be the bare last part; "."
// and ".." are kept from counting as hidden.
uint32_t AttributesOf(const struct stat& st, const std::string& name) {
  uint32_t a = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  if (IsReadOnly(st)) a |= faReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= faHidden;
  return a;
}

// Unpacks year since 1980, month, day, hour, minute and two-second units from the top bit down, as
// local time. For example 0x50B16DAF has year 40, month 5, day 17, hour 13, minute 45 and unit 15,
// so 2020-05-17 13:45:30. The masks also remove the sign bits that the shift brings in for years
// from 2044 on.
bool DosToTime(int32_t dos, time_t& t) {
  struct tm tm = {};
  tm.tm_year = ((dos >> 25) & 0x7F) + 80;
  tm.tm_mon = ((dos >> 21) & 0x0F) - 1;
  tm.tm_mday = (dos >> 16) & 0x1F;
  tm.tm_hour = (dos >> 11) & 0x1F;
  tm.tm_min = (dos >> 5) & 0x3F;
  tm.tm_sec = (dos & 0x1F) * 2;
  // Lets mktime work out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return false;
  t = std::mktime(&tm);
  return t != static_cast<time_t>(-1);
}

// The reverse of DosToTime. The year has seven bits, so only 1980 to 2107 (tm_year 80 to 207) fits
// and other times fail. An odd second is rounded down: 31 is stored as 15 and comes back as 30.
bool TimeToDos(time_t t, int32_t& dos) {
  struct tm tm = {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 207) return false;
  uint32_t d = (static_cast<uint32_t>(tm.tm_year - 80) << 25) |
               (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
               (static_cast<uint32_t>(tm.tm_mday) << 16) |
               (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
               static_cast<uint32_t>(tm.tm_sec / 2);
  dos = static_cast<int32_t>(d);
  return true;
}

// Owns the descriptor and the matching record in the share table; OpenFile makes the record just
// before it constructs the stream.
class TPosixFileStream : public TFileStream {
 public:
  TPosixFileStream(int fd, dev_t dev, ino_t ino, uint64_t id)
      : Fd(fd), Dev(dev), Ino(ino), Id(id) {}
  ~TPosixFileStream() override {
    {
      // The record goes before the descriptor is closed. While the descriptor is open the inode
      // number cannot be given to a new file, so a later file never meets this old record.
      auto& t = Shares();
      std::lock_guard<std::mutex> g(t.Lock);
      auto it = t.Files.find({Dev, Ino});
      if (it != t.Files.end()) {
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& r) { return r.Id == Id; }),
                v.end());
        if (v.empty()) t.Files.erase(it);
      }
    }
    ::close(Fd);
  }

  // Repeats short reads, so fewer bytes than asked mean the end of the file or an error after some
  // data. In the latter case the count is returned and the reason is kept for TakeLastError; -1
  // comes back only if nothing was read.
  int32_t Read(void* buffer, int32_t count) override {
    if (count < 0) return -1;
    int32_t done = 0;
    while (done < count) {
      ssize_t n = ::read(Fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failed(done ? done : -1);
      if (n == 0) break;
      done += static_cast<int32_t>(n);
    }
    return done;
  }

  // Works like Read. If 60 of 100 bytes fit on the disk the result is 60, and if none fit it is 0
  // rather than -1; both are told from success by comparing with count.
  int32_t Write(const void* buffer, int32_t count) override {
    if (count < 0) return -1;
    int32_t done = 0;
    while (done < count) {
      ssize_t n =
          ::write(Fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      // A full disk ends the write short; the caller sees how much arrived.
      if (n < 0) return Failed(done ? done : (errno == ENOSPC ? 0 : -1));
      if (n == 0) break;
      done += static_cast<int32_t>(n);
    }
    return done;
  }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    off_t r = ::lseek(Fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
  }

  int64_t Size() override {
    struct stat st;
    return ::fstat(Fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }

  bool SetDosDateTime(int32_t dosDateTime) override {
    time_t t;
    if (!DosToTime(dosDateTime, t)) return false;
    // The first element is the access time and the second the modification time; both are set to
    // the same whole second.
    struct timespec times[2] = {{t, 0}, {t, 0}};
    return ::futimens(Fd, times) == 0;
  }

  // A null time array makes futimens set both times to the current moment.
  bool SetWrittenNow() override { return ::futimens(Fd, nullptr) == 0; }

  bool GetDosDateTime(int32_t& dosDateTime) override {
    struct stat st;
    return ::fstat(Fd, &st) == 0 && TimeToDos(st.st_mtime, dosDateTime);
  }

 private:
  int Fd;
  dev_t Dev;
  ino_t Ino;
  // Dev and Ino lead to the file's list in the share table, and Id picks this handle's record
  // among others on the same file.
  uint64_t Id;
};

// The buttons a message box shows, with the answer of each and the cautious answer.
struct TButtons {
  std::vector<std::pair<const char*, int>> Choices;
  int Cautious;
};
// Only the low four bits choose the buttons; an unknown value gets a single OK. MessageBox also
// accepts a word's first letter, so the words within one set must begin with different letters.
TButtons ButtonsFor(uint32_t flags) {
  switch (flags & 0x0F) {
    case mbOKCancel:
      return {{{"OK", idOK}, {"Cancel", idCancel}}, idCancel};
    case mbAbortRetryIgnore:
      return {{{"Abort", idAbort}, {"Retry", idRetry}, {"Ignore", idIgnore}}, idAbort};
    case mbYesNoCancel:
      return {{{"Yes", idYes}, {"No", idNo}, {"Cancel", idCancel}}, idCancel};
    case mbYesNo:
      return {{{"Yes", idYes}, {"No", idNo}}, idNo};
    case mbRetryCancel:
      return {{{"Retry", idRetry}, {"Cancel", idCancel}}, idCancel};
    default:
      return {{{"OK", idOK}}, idOK};
  }
}

// Tests stdin only, since that is where the answers come from.
bool Interactive() { return ::isatty(STDIN_FILENO) != 0; }

}  // namespace

std::string TPosixPlatform::ToHost(const std::string& path) {
  std::string r = path;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

std::string TPosixPlatform::FromHost(const std::string& path) {
  std::string r = path;
  std::replace(r.begin(), r.end(), '/', '\\');
  return r;
}

std::string TPosixPlatform::GetCurrentDir() {
  std::vector<char> buf(4096);
  // Doubles the buffer while the path does not fit and gives up once it has grown past 1 MiB. That
  // or another error yields the root "\", so callers get a usable path and no sign of failure.
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return "\\";
    buf.resize(buf.size() * 2);
  }
  return FromHost(buf.data());
}

// The current folder belongs to the whole process, so this changes what relative paths mean in
// other threads too.
bool TPosixPlatform::SetCurrentDir(const std::string& path) {
  return !path.empty() && ::chdir(HostPath(path).c_str()) == 0;
}

std::string TPosixPlatform::GetWindowsDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return FromHost(dir);
}

std::string TPosixPlatform::ExpandFileName(const std::string& path) {
  std::string p = FromHost(path);
  if (p.empty()) return p;
  std::string base = p[0] == '\\' ? p : GetCurrentDir() + "\\" + p;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= base.size()) {
    size_t sep = base.find('\\', start);
    if (sep == std::string::npos) sep = base.size();
    std::string part = base.substr(start, sep - start);
    if (part == "..") {
      // A ".." above the root is dropped, so "\..\a" gives "\a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = sep + 1;
  }
  std::string r;
  for (const auto& part : parts) r += "\\" + part;
  // Restores a trailing separator that splitting into parts lost, and gives "\" when no part is
  // left.
  if (r.empty() || p.back() == '\\') r += "\\";
  return r;
}

uint32_t TPosixPlatform::GetFileAttributes(const std::string& path) {
  struct stat st;
  if (!StatPath(path, st)) return faInvalid;
  // The trailing backslash is removed first, as otherwise the last name would be empty and a dot
  // folder would not be reported as hidden. For a link the attributes are those of its target.
  const uint32_t a = AttributesOf(st, ExtractFileName(ExcludeTrailingBackslash(FromHost(path))));
  return IsLink(path) ? a | faReparsePoint : a;
}

bool TPosixPlatform::SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (!StatPath(path, st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Only faReadOnly has an effect. Setting it clears all three write bits, clearing it returns
  // just the owner's: 0664 becomes 0444 and then 0644.
  mode = (attributes & faReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
  return ::chmod(HostPath(path).c_str(), mode) == 0;
}

int64_t TPosixPlatform::GetFileSize(const std::string& path) {
  struct stat st;
  // Folders, devices and other special files have no size here and give -1, like a missing path.
  if (!StatPath(path, st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool TPosixPlatform::CreateDir(const std::string& path) {
  if (path.empty()) return Failed(false, ENOENT);
  const std::string host = HostPath(path);
  if (::mkdir(host.c_str(), 0777) != 0) return Failed(false);
  Listings().Added(host);
  return true;
}

std::string TPosixPlatform::GetPrivateTempDir() { return GetWindowsDir(); }

bool TPosixPlatform::RandomBytes(void* buffer, size_t size) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(false);
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  // One read may deliver less than asked, so it continues until the buffer is full. A partly
  // filled buffer counts as failure.
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == size || Failed(false, EIO);
}

namespace {
// Has no case for prInherited, which would come out as 0755; both callers deal with it beforehand.
mode_t ProtectionMode(TProtection protection) {
  return protection == TProtection::prPrivate ? 0700 : 0755;
}
}  // namespace

// With a umask of 077, mkdir turns 0755 into 0700, and the chmod afterwards restores it. If the
// chmod fails, the result is false although the folder now exists.
bool TPosixPlatform::CreateProtectedDir(const std::string& path, TProtection protection) {
  if (path.empty()) return Failed(false, ENOENT);
  // mkdir never follows a link of that name: it fails on anything that is there.
  const mode_t mode = protection == TProtection::prInherited ? 0777 : ProtectionMode(protection);
  const std::string host = HostPath(path);
  if (::mkdir(host.c_str(), mode) != 0) return Failed(false);
  // The umask may have taken bits that the mode asks for.
  return protection == TProtection::prInherited || ::chmod(host.c_str(), mode) == 0 ||
         Failed(false);
}

bool TPosixPlatform::SetProtection(const std::string& path, TProtection protection) {
  struct stat st;
  if (!StatPath(path, st)) return Failed(false);
  // Inherited changes nothing, but the path must still exist for the call to succeed.
  if (protection == TProtection::prInherited) return true;
  return ::chmod(HostPath(path).c_str(), ProtectionMode(protection)) == 0 || Failed(false);
}

bool TPosixPlatform::RemoveDir(const std::string& path) {
  struct stat st;
  if (!StatPath(path, st)) return Failed(false);
  // The status is that of a link's target, so a link to a folder passes and a link to a file is
  // refused.
  if (!S_ISDIR(st.st_mode)) return Failed(false, ENOTDIR);
  const std::string host = HostPath(path);
  // A link to a folder goes as Windows removes a junction: the link itself.
  if ((IsLink(path) ? ::unlink(host.c_str()) : ::rmdir(host.c_str())) != 0) return Failed(false);
  Listings().Removed(host);
  return true;
}

bool TPosixPlatform::DeleteFile(const std::string& path) {
  struct stat st;
  if (!StatPath(path, st)) return Failed(false);
  if (S_ISDIR(st.st_mode)) return Failed(false, EISDIR);
  // unlink needs only write permission on the folder and would remove read-only and open files
  // alike, so the refusals Windows gives are made here first. The checks look at a link's target,
  // whereas unlink removes the link itself.
  if (IsReadOnly(st)) return Failed(false, EACCES);
  if (IsOpenHere(st)) return Failed(false, EBUSY);
  const std::string host = HostPath(path);
  if (::unlink(host.c_str()) != 0) return Failed(false);
  Listings().Removed(host);
  return true;
}

std::string TPosixPlatform::TakeLastError() {
  // The number is kept per thread and a successful call does not clear it, so it has meaning only
  // right after a failure.
  const int error = LastError;
  LastError = 0;
  return error ? std::strerror(error) : std::string();
}

bool TPosixPlatform::RenameFile(const std::string& from, const std::string& to) {
  struct stat st, target;
  if (!StatPath(from, st) || IsOpenHere(st)) return false;
  const std::string hostTo = HostPath(to), hostFrom = HostPath(from);
  // rename would silently replace an existing file. As HostPath matches without regard to case, a
  // target that differs only in case from an existing entry counts as taken too.
  if (::lstat(hostTo.c_str(), &target) == 0) return false;  // never replaces
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return false;
  Listings().Removed(hostFrom);
  Listings().Added(hostTo);
  return true;
}

std::vector<TFindData> TPosixPlatform::FindFiles(const std::string& pattern) {
  std::vector<TFindData> r;
  std::string p = FromHost(pattern);
  size_t sep = p.rfind('\\');
  // The separator stays on the folder, so "\*" searches "\" and not an empty name. For "sub\*.txt"
  // the folder is "sub\" and the mask "*.txt"; wildcards work only in the last part.
  std::string folder = sep == std::string::npos ? "." : p.substr(0, sep + 1);
  std::string mask = sep == std::string::npos ? p : p.substr(sep + 1);
  // An empty pattern or one that ends in a separator finds nothing.
  if (mask.empty()) return r;
  std::string prefix = HostPath(folder);
  DIR* d = ::opendir(prefix.c_str());
  if (!d) return r;
  if (prefix.back() != '/') prefix += '/';
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (!MatchesFileMask(mask, name)) continue;
    struct stat st;
    if (::stat((prefix + name).c_str(), &st) != 0) continue;  // a dangling link, say
    TFindData f;
    f.Name = name;
    // Attributes and size describe a link's target; the lstat below only adds the mark that the
    // entry is a link.
    f.Attributes = AttributesOf(st, name);
    struct stat link;
    if (::lstat((prefix + name).c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      f.Attributes |= faReparsePoint;  // as IsLink, without resolving the name again
    f.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    r.push_back(std::move(f));
  }
  ::closedir(d);
  return r;
}

std::unique_ptr<TFileStream> TPosixPlatform::OpenFile(const std::string& path, TFileAccess access,
                                                      TFileShare share,
                                                      TFileDisposition disposition) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return Failed(nullptr, EISDIR);
  std::string host = HostPath(path);
  bool create = disposition == TFileDisposition::fdCreateAlways;
  uint32_t acc = AccessBits(access), sh = ShareBits(share);
  auto& table = Shares();
  // Held from the check until the new record is in the table, so two threads cannot both pass the
  // check for one file. HostPath has already run. Listings takes its own lock inside this one, so
  // code in Listings must never reach for the share table.
  std::lock_guard<std::mutex> g(table.Lock);
  struct stat st;
  bool exists = ::stat(host.c_str(), &st) == 0;
  // Only a missing name may go on to be created; for instance, a folder that may not be searched
  // is a failure of its own.
  if (!exists && errno != ENOENT) return Failed(nullptr);
  if (exists) {
    if (!S_ISREG(st.st_mode)) return Failed(nullptr, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Checked here because open lets the superuser write to a file without write bits.
    if (IsReadOnly(st) && ((acc & 2u) || create)) return Failed(nullptr, EACCES);
    // Each side must allow what the other does. A reader (access 1) that shares only reading (1)
    // refuses a writer, since 2 & ~1 is not 0, while a second such reader passes both tests.
    // Creating would empty the file, so any open handle in this process prevents it.
    auto it = table.Files.find({st.st_dev, st.st_ino});
    if (it != table.Files.end())
      for (const auto& o : it->second)
        if ((acc & ~o.Share) || (o.Access & ~sh) || create) return Failed(nullptr, EBUSY);
  } else if (!create) {
    return Failed(nullptr, ENOENT);
  }
  int flags = (acc == 3u ? O_RDWR : acc == 2u ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
  if (create) flags |= O_CREAT | O_TRUNC;
  int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return Failed(nullptr);
  if (!exists) Listings().Added(host);
  // Looks at what was really opened, since the name may have come to mean another file after the
  // stat above; the record must carry that file's device and inode.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  uint64_t id = table.NextId++;
  table.Files[{st.st_dev, st.st_ino}].push_back({id, acc, sh});
  return std::make_unique<TPosixFileStream>(fd, st.st_dev, st.st_ino, id);
}

// Host files have no drive letters.
std::string TPosixPlatform::GetDriveLetters() { return std::string(); }

int64_t TPosixPlatform::DiskFree(int drive) {
  struct statvfs v;
  if (drive != 0 || ::statvfs(".", &v) != 0) return -1;
  // Counts the blocks an ordinary user may still fill, not those reserved for the superuser: 1000
  // blocks of 4096 bytes give 4096000.
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

int64_t TPosixPlatform::FolderFree(const std::string& folder) {
  struct stat st;
  struct statvfs v;
  if (!StatPath(folder, st) || !S_ISDIR(st.st_mode) ||
      ::statvfs(HostPath(folder).c_str(), &v) != 0)
    return -1;
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

std::string TPosixPlatform::GetProfileString(const std::string& file, const std::string& section,
                                             const std::string& key,
                                             const std::string& defaultValue, size_t maxChars) {
  // This and the calls below make a TProfileFiles over this platform for the one request; the
  // class itself keeps no profile data between calls.
  return TProfileFiles(*this).GetString(file, section, key, defaultValue, maxChars);
}

std::vector<std::string> TPosixPlatform::GetProfileKeys(const std::string& file,
                                                        const std::string& section) {
  return TProfileFiles(*this).Keys(file, section);
}

std::vector<std::string> TPosixPlatform::GetProfileSections(const std::string& file) {
  return TProfileFiles(*this).Sections(file);
}

bool TPosixPlatform::WriteProfileString(const std::string& file, const std::string& section,
                                        const std::string& key, const std::string& value) {
  return TProfileFiles(*this).WriteString(file, section, key, value);
}

bool TPosixPlatform::DeleteProfileKey(const std::string& file, const std::string& section,
                                      const std::string& key) {
  return TProfileFiles(*this).DeleteKey(file, section, key);
}

bool TPosixPlatform::EraseProfileSection(const std::string& file, const std::string& section) {
  return TProfileFiles(*this).EraseSection(file, section);
}

bool TPosixPlatform::RegCreateKey(TRegRoot, const std::string&) { return false; }
bool TPosixPlatform::RegKeyExists(TRegRoot, const std::string&) { return false; }
bool TPosixPlatform::RegSetString(TRegRoot, const std::string&, const std::string&,
                                  const std::string&) {
  return false;
}
// The output parameter is left untouched, so a caller's preset default survives.
bool TPosixPlatform::RegGetString(TRegRoot, const std::string&, const std::string&, std::string&) {
  return false;
}
bool TPosixPlatform::RegSetDword(TRegRoot, const std::string&, const std::string&, uint32_t) {
  return false;
}
bool TPosixPlatform::RegGetDword(TRegRoot, const std::string&, const std::string&, uint32_t&) {
  return false;
}
bool TPosixPlatform::RegDeleteKey(TRegRoot, const std::string&) { return false; }
bool TPosixPlatform::RegDeleteValue(TRegRoot, const std::string&, const std::string&) {
  return false;
}
bool TPosixPlatform::RegKeyAdminOnly(TRegRoot, const std::string&) { return false; }
intptr_t TPosixPlatform::ShellOpen(const std::string&, const std::string&, const std::string&,
                                   int) {
  return 0;  // not accepted
}
// Callers must test for null before using the writer.
std::unique_ptr<TShellLinkWriter> TPosixPlatform::NewShellLink(const TShellLink&) {
  return nullptr;
}
bool TPosixPlatform::SetTokenPrivilege(const std::string&, bool) { return false; }
bool TPosixPlatform::ExitWindows(uint32_t) { return false; }

int TPosixPlatform::MessageBox(const std::string& text, const std::string& caption,
                               uint32_t flags) {
  TButtons b = ButtonsFor(flags);
  if (!Interactive()) return b.Cautious;
  // Asks again until an answer fits: with Yes and No, "Y" or "Yes" gives idYes. Enter alone is
  // accepted only when there is one button, and the end of input gives the cautious answer, which
  // keeps the loop from running forever.
  for (;;) {
    std::cerr << caption << ": " << text << "\n[";
    for (size_t i = 0; i < b.Choices.size(); ++i) std::cerr << (i ? "/" : "") << b.Choices[i].first;
    std::cerr << "] " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return b.Cautious;
    std::string answer(TrimProfileBlanks(line));
    if (answer.empty() && b.Choices.size() == 1) return b.Choices[0].second;
    for (const auto& [word, id] : b.Choices)
      if (!answer.empty() && (SameText(answer, word) || SameText(answer, std::string(1, word[0]))))
        return id;
  }
}

bool TPosixPlatform::InputQuery(const std::string& caption, const std::string& prompt,
                                std::string& value) {
  if (!Interactive()) return false;
  std::cerr << caption << ": " << prompt << " [" << value << "] " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  // Enter alone keeps the value shown in brackets. The line is taken as typed, blanks included,
  // and value stays unchanged whenever the result is false.
  if (!line.empty()) value = line;
  return true;
}

// Nothing is drawn; the number is only remembered, so that a caller can put back the previous one.
int TPosixPlatform::SetScreenCursor(int cursor) {
  int previous = Cursor;
  Cursor = cursor;
  return previous;
}

void TPosixPlatform::YieldTimeSlice() { sched_yield(); }

}  // namespace zut
