/*
 * Unpacks the selected files of a zip archive in two stages: first it judges, then it writes.
 * SelectEntries normalises names, applies the masks and drops refused entries; ArchiveRefusal then
 * checks the remaining ones together, before the target folder is made. After that Unpack takes
 * the entries in order, walks to each one's folder by descriptor and has WriteEntry copy it to a
 * temporary file and rename it. Landing decides the path both in the checks and in the writing, so
 * the two stages must keep using it alike. A failed entry is reported and the run goes on with the
 * next.
 */
#include "plugins/aunzip32/unpacker.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/os/files.h"

namespace unzip {

namespace {

constexpr int32_t kStarting = 12;
constexpr int32_t kDone = 14;
constexpr int32_t kLeftOut = 21;
constexpr int32_t kArchiveError = 22;

struct Entry {
  zip_uint64_t index;
  std::string name;  // as stored, "\" read as "/"
  zip_uint64_t size;
  zip_uint64_t packedSize;
};

// Owns a descriptor and closes it on destruction; -1 stands for none.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // Swaps, so the descriptor held before is closed when the right-hand side is destroyed.
  // EnterFolders releases parent folders this way, and WriteEntry closes its file by assigning an
  // empty one.
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Splits at each "/" and keeps empty parts: "a//b" gives "a", "", "b", and "a/" ends in "". The
// result has at least one part even for an empty path, so FileName may take back().
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string FileName(const std::string& path) { return Parts(path).back(); }

// Why an entry must not be written; nothing when it is safe.
std::optional<std::string> RefusalReason(zip_t* archive, const Entry& e) {
  if (e.name.empty() || e.name.front() == '/') return "absolute path";
  // The cast matters because bytes of UTF-8 names can be negative as char, which isalpha does not
  // accept.
  if (e.name.size() >= 2 && std::isalpha(static_cast<unsigned char>(e.name[0])) && e.name[1] == ':') {
    return "path with a drive";
  }
  for (const std::string& part : Parts(e.name)) {
    // Only a whole part counts: "a/../b" is refused, "a..b" is not.
    if (part == "..") return "path leaving the target folder";
  }
  if (const std::string last = FileName(e.name); last.empty() || last == ".") return "no file name";
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, e.index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    // For Unix entries the upper 16 bits hold the file mode: 0xA1FF0000 gives 0120777, whose type
    // is a link. A type of 0 means the archive recorded none, and the entry passes as a plain
    // file.
    const mode_t type = (attributes >> 16) & S_IFMT;
    if (type == S_IFLNK) return "link";
    if (type != 0 && type != S_IFREG) return "not a plain file";
  }
  return std::nullopt;
}

std::string ProgressText(const UnpackSettings& s, const Entry& e, const std::string& target, size_t count,
                         size_t number, zip_uint64_t total, zip_uint64_t done) {
  std::string text;
  for (const std::string& field :
       {s.archive, e.name, std::to_string(e.size), std::to_string(e.packedSize), target, std::to_string(count),
        std::to_string(number), std::to_string(total), std::to_string(done)}) {
    text += field + "|";
  }
  return text;
}

// Opens (creating when missing) each folder of `parts` below `folder`, never
// following a link. Invalid when a part cannot be entered.
FileDescriptor EnterFolders(int folder, const std::vector<std::string>& parts) {
  // A duplicate, so closing it on the way down leaves the caller's descriptor open.
  FileDescriptor current(dup(folder));
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    // The result is not looked at, since the folder often exists already; the openat below decides
    // whether it can be entered.
    mkdirat(current.get(), part.c_str(), 0777);
    // O_NOFOLLOW covers only the last component of a path, which is why the folders are opened one
    // part at a time, each relative to the one before. A plain file in the way fails on
    // O_DIRECTORY.
    FileDescriptor next(openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return FileDescriptor();
    current = std::move(next);
  }
  return current;
}

// A name of its own for the file being written, as short whatever the
// entry's name: any name the folder takes can be unpacked.
std::string TemporaryName() {
  // The name has 24 bytes: 7 in front, 12 random hex digits and 5 behind. A suffix on the entry's
  // own name could instead exceed the folder's limit.
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out = ".unzip.";
  for (int i = 0; i < 12; ++i) out += kHex[random() & 15];
  return out + ".part";
}

// Copies the entry's bytes to a temporary file in `folder` and renames it to
// `name`. Returns an error text, or nothing on success.
std::optional<std::string> WriteEntry(zip_t* archive, const Entry& e, int folder, const std::string& name) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(archive, e.index, 0), zip_fclose);
  if (!in) return "cannot read " + e.name + ": " + zip_strerror(archive);
  const std::string temporary = TemporaryName();
  // O_EXCL makes a clash with an existing name an error instead of writing into that file.
  FileDescriptor out(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.valid()) return "cannot create " + name;
  char buffer[65536];
  zip_uint64_t written = 0;
  bool ok = true;
  bool inflated = false;
  for (zip_int64_t got; ok && (got = zip_fread(in.get(), buffer, sizeof buffer)) != 0;) {
    // written never exceeds e.size, so the subtraction cannot wrap. With 70000 bytes declared and
    // 65536 written, 4464 remain, and a read of 5000 stops the copy before those bytes are
    // written. The test for got > 0 comes first because a read error is -1, which would turn into
    // a huge unsigned number.
    inflated = got > 0 && static_cast<zip_uint64_t>(got) > e.size - written;
    // A short write counts as a failure; it is not continued.
    ok = got > 0 && !inflated && write(out.get(), buffer, static_cast<size_t>(got)) == got;
    written += ok ? static_cast<zip_uint64_t>(got) : 0;
  }
  // An entry that ends early fails here too. Syncing before the rename keeps the final name from
  // pointing at contents not yet on disk.
  ok = ok && written == e.size && fsync(out.get()) == 0;
  out = FileDescriptor();
  // The rename replaces an existing file in one step, so a failure up to this point leaves the old
  // file as it was. If the name is a link, the link itself is replaced, not what it points to.
  if (ok && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return std::nullopt;
  unlinkat(folder, temporary.c_str(), 0);
  if (inflated) return e.name + " holds more than the " + std::to_string(e.size) + " bytes it declares: left out";
  return "cannot write " + name;
}

// Where an entry lands below the target: its folders (when the structure is
// restored) and its file name.
std::vector<std::string> Landing(const Entry& e, bool restoreStructure) {
  // With the structure, "a/./b//c" lands as a, b, c; without it, only as c. RefusalReason has
  // turned away names whose last part is empty or ".", so a selected entry has at least one part,
  // which Unpack relies on.
  std::vector<std::string> parts = Parts(e.name);
  if (!restoreStructure) return {parts.back()};
  std::erase_if(parts, [](const std::string& part) { return part.empty() || part == "."; });
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// `path`, or the nearest of its parents that exists.
std::string NearestExistingFolder(const std::string& path) {
  // The target may not exist yet, but its limits and free space have to be asked of something that
  // does. For "/data/new/sub" with only "/data" present, the answer is "/data". The climb ends at
  // the root.
  std::filesystem::path folder = std::filesystem::absolute(path);
  std::error_code ec;
  while (!std::filesystem::exists(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
  return folder.string();
}

// The longest name a folder of the file system of `folder` takes.
size_t NameMax(const std::string& folder) {
  const long max = pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 on an error and also when there is no limit; both fall back to NAME_MAX.
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

// A landing as the system the archives come from compares it: without
// regard to case.
std::string Folded(const std::string& landing) { return rt::Upper(rt::os::ProgramForm(landing)); }

std::optional<std::string> NameRefusal(const std::vector<Entry>& entries, bool restoreStructure,
                                       const std::string& folder) {
  // The limit is in bytes, so accented letters in UTF-8 count more than once. Only the parts that
  // will be created are measured: without the structure, a long folder name does no harm.
  const size_t nameMax = NameMax(folder);
  for (const Entry& e : entries) {
    for (const std::string& part : Landing(e, restoreStructure)) {
      if (part.size() > nameMax) return e.name + " holds a name longer than " + std::to_string(nameMax) + " bytes";
    }
  }
  return std::nullopt;
}

std::optional<std::string> SizeRefusal(const std::vector<Entry>& entries, uint64_t maxTotal) {
  zip_uint64_t total = 0;
  for (const Entry& e : entries) {
    // Compared by subtraction because adding first could wrap around on a huge declared size.
    // total stays within maxTotal: with 100 allowed and 60 taken, an entry of 50 is more than the
    // 40 left.
    if (e.size > maxTotal - total) return "it would unpack to more than " + std::to_string(maxTotal) + " bytes";
    total += e.size;
  }
  return std::nullopt;
}

// Two entries for one file, or for a path one needs as a file and another as
// a folder.
std::optional<std::string> LandingRefusal(const std::vector<Entry>& entries, bool restoreStructure) {
  std::map<std::string, const Entry*> files;    // folded landing -> the entry landing there
  std::map<std::string, const Entry*> folders;  // folded folder -> the first entry inside
  for (const Entry& e : entries) {
    const std::vector<std::string> parts = Landing(e, restoreStructure);
    std::string folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      folder += (folder.empty() ? "" : "/") + parts[i];
      // emplace keeps the first entry seen for a folder, the one the message names.
      folders.emplace(Folded(folder), &e);
    }
    const std::string landing = Joined(parts);
    // Without the structure, "a/x.txt" and "b/X.TXT" both fold to "X.TXT" and are refused here.
    if (auto [first, fresh] = files.emplace(Folded(landing), &e); !fresh) {
      return first->second->name + " and " + e.name + " would both be written to " + landing;
    }
  }
  // Runs after the first loop because file and folder may come in either order: "docs" and
  // "Docs/a.txt" meet at the key "DOCS".
  for (const auto& [folder, inside] : folders) {
    if (auto file = files.find(folder); file != files.end()) {
      return file->second->name + " and " + inside->name + " would need " +
             Joined(Landing(*file->second, restoreStructure)) + " as a file and as a folder";
    }
  }
  return std::nullopt;
}

// Each file takes its size in whole blocks, and at least one.
std::optional<std::string> SpaceRefusal(const std::vector<Entry>& entries, const std::string& folder,
                                        const Room& room) {
  const std::optional<FreeSpace> free = room.freeSpace(folder);
  // A block size of 0 would divide by zero below.
  if (!free || free->blockSize == 0) return "the free space of " + folder + " cannot be told";
  uint64_t blocks = 0;
  // In blocks of 4096 bytes, an entry of 0 or 1 byte takes one and an entry of 4097 takes two. The
  // earlier size check bounds e.size, so rounding up does not wrap with the default room. Files to
  // be replaced earn no credit, as the old one remains until the rename.
  for (const Entry& e : entries) blocks += std::max<uint64_t>(1, (e.size + free->blockSize - 1) / free->blockSize);
  if (blocks > free->freeBlocks) {
    return "it needs " + std::to_string(blocks) + " blocks of " + std::to_string(free->blockSize) + " bytes, " +
           folder + " has " + std::to_string(free->freeBlocks) + " free";
  }
  return std::nullopt;
}

std::string RefusalText(const UnpackSettings& s, const std::string& why) {
  return "Refused archive " + s.archive + ": " + why;
}

// Why the archive must be refused as a whole; nothing when it may be
// unpacked. The sizes are checked before the blocks they take are counted.
std::optional<std::string> ArchiveRefusal(const std::vector<Entry>& entries, const UnpackSettings& s,
                                          const Room& room) {
  const std::string folder = NearestExistingFolder(s.target);
  // The first check that objects supplies the reason, and the later ones do not run.
  std::optional<std::string> why = NameRefusal(entries, s.restoreStructure, folder);
  if (!why) why = SizeRefusal(entries, room.maxTotal);
  if (!why) why = LandingRefusal(entries, s.restoreStructure);
  if (!why) why = SpaceRefusal(entries, folder, room);
  if (!why) return std::nullopt;
  return RefusalText(s, *why);
}

std::vector<Entry> SelectEntries(zip_t* archive, const UnpackSettings& s, const MessageSink& report) {
  std::vector<Entry> selected;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    // An entry whose data cannot be read is passed over without a message.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
    Entry e{static_cast<zip_uint64_t>(i), st.name ? st.name : "", st.size, st.comp_size};
    // Must come before the checks below, which split only at "/": otherwise "..\x" would pass as a
    // single file name.
    for (char& c : e.name) c = c == '\\' ? '/' : c;
    if (!e.name.empty() && e.name.back() == '/') continue;  // folders come with their files
    const std::string fileName = rt::os::ProgramForm(FileName(e.name));  // the masks are the program's
    // The masks come before RefusalReason, so an entry nobody asked for is not reported as
    // refused.
    if (!rt::os::MatchesWildcard(s.include, fileName)) continue;
    if (!s.exclude.empty() && rt::os::MatchesWildcard(s.exclude, fileName)) continue;
    if (auto reason = RefusalReason(archive, e)) {
      report(kLeftOut, "Refused " + e.name + ": " + *reason);
      continue;
    }
    selected.push_back(e);
  }
  return selected;
}

bool Exists(int folder, const std::string& name) {
  struct stat st {};
  // Looks at the name itself, so a link counts as existing even when its destination is gone.
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::optional<FreeSpace> FreeBlocks(const std::string& folder) {
  struct statvfs st {};
  if (statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize, so
  // the two belong together.
  return FreeSpace{st.f_frsize, st.f_bavail};
}

int32_t Unpack(const UnpackSettings& s, const MessageSink& report, const Room& room) {
  int error = 0;
  // Opened read-only and released with zip_discard, which never writes to the archive.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(s.archive.c_str(), ZIP_RDONLY, &error),
                                                         zip_discard);
  if (!archive) {
    report(kArchiveError, "Cannot open archive " + s.archive);
    return 0;
  }
  // Checked before SelectEntries, which looks at each entry and may send a message for it.
  if (const zip_int64_t count = zip_get_num_entries(archive.get(), 0); count > zip_int64_t{kMaxEntries}) {
    report(kArchiveError, RefusalText(s, "it holds " + std::to_string(count) + " entries, more than " +
                                             std::to_string(kMaxEntries)));
    return 0;
  }
  // Refused entries are reported in this call, so those messages can precede the refusal of the
  // whole archive. What is left out here no longer counts for names, sizes or space.
  const std::vector<Entry> entries = SelectEntries(archive.get(), s, report);
  if (auto refusal = ArchiveRefusal(entries, s, room)) {
    report(kArchiveError, *refusal);
    return 0;
  }
  std::error_code ec;
  // The error code is not examined, because the open that follows fails if the folder is not
  // there.
  std::filesystem::create_directories(s.target, ec);
  // The target itself may be a link, as O_NOFOLLOW is absent; links are turned away only below it.
  FileDescriptor target(open(s.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target.valid()) {
    report(kArchiveError, "Cannot open folder " + s.target);
    return 0;
  }
  zip_uint64_t total = 0;
  for (const Entry& e : entries) total += e.size;
  zip_uint64_t done = 0;
  int32_t unpacked = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    const std::vector<std::string> landing = Landing(e, s.restoreStructure);
    // Everything but the file name; empty when the file goes straight into the target.
    const std::vector<std::string> folders(landing.begin(), landing.end() - 1);
    const std::string& name = landing.back();
    const std::string shown = s.target + "/" + Joined(landing);
    // done does not include this entry yet, while the file number already counts it, from 1.
    report(kStarting, ProgressText(s, e, shown, entries.size(), k + 1, total, done));
    FileDescriptor folder = EnterFolders(target.get(), folders);
    std::optional<std::string> failure;
    if (!folder.valid()) failure = "cannot enter the folder of " + e.name;
    else if (s.overwrite == Overwrite::Never && Exists(folder.get(), name)) failure = "not overwritten: " + shown;
    else failure = WriteEntry(archive.get(), e, folder.get(), name);
    // Added for failed entries too, so the progress still reaches the total at the end.
    done += e.size;
    if (failure) {
      report(kLeftOut, *failure);
      // A failed entry gets its starting message and the reason, but no closing message, and is
      // not counted in the result.
      continue;
    }
    ++unpacked;
    report(kDone, ProgressText(s, e, shown, entries.size(), k + 1, total, done));
  }
  return unpacked;
}

}  // namespace unzip
