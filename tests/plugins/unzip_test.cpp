// The unzip library driven through the DLL-call facility, as the program
// drives it: settings one call at a time, a code block as the callback.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/aunzip32/unpacker.h"
#include "runtime/core/codeblock.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/os/winapi/childprocess.h"
#include "tests/support/childprocess.h"

namespace fs = std::filesystem;
using rt::Value;
using rt::os::CallDll;

namespace {

// Makes this process's mounts its own, to mount what the rest of the
// machine never sees: as root directly, else in a user namespace of its own.
// REQUIRES: one thread (a child just forked).
bool EnterPrivateMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool link = false;  // stored as a Unix symbolic link whose target is `bytes`
  bool cp437 = false;  // the name's bytes are code page 437, not flagged as UTF-8
};

void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, e.name.c_str(), source, e.cp437 ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name;
    if (e.link) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Makes the archive at `path` declare `size` bytes for `entry`, in its
// central directory and its local header, whatever the entry holds.
void DeclareSize(const fs::path& path, const std::string& entry, uint32_t size) {
  std::string zip = ReadFile(path);
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(zip.at(at))); };
  const auto u16 = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) zip.at(at + i) = static_cast<char>(value >> (8 * i));
  };
  int patched = 0;
  const std::string central("PK\x01\x02", 4);
  for (size_t at = zip.find(central); at != std::string::npos; at = zip.find(central, at + 4)) {
    if (at + 46 > zip.size() || zip.compare(at + 46, u16(at + 28), entry) != 0) continue;
    put32(at + 24, size);
    put32(u32(at + 42) + 22, size);
    ++patched;
  }
  ASSERT_EQ(patched, 1) << entry;
  std::ofstream(path, std::ios::binary) << zip;
}

std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    files.insert(fs::relative(e.path(), folder).string());
  }
  return files;
}

std::vector<std::string> Fields(const std::string& message) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(message);
  while (std::getline(in, field, '|')) fields.push_back(field);
  return fields;
}

struct Message {
  int number;
  std::string text;
};

class UnzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    root_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(root_.empty());
    archive_ = root_ / "NEWFILES.ZIP";
    target_ = root_ / "target";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The program's sequence of calls; answers the file count.
  int Unpack(const std::string& include, bool restore, int overwrite, const Value& exclude = Value()) {
    const int dll = rt::os::LoadDll("aunzip32.dll");
    EXPECT_NE(dll, 0);
    auto callback = rt::NewBlock([this](rt::ValueList& args) {
      messages_.push_back({static_cast<int>(args.at(1).num()), args.at(2).text()});
      return Value();
    });
    CallDll(dll, "addUNZIP_Initialise", {});
    CallDll(dll, "addUNZIP_InstallCallback", {Value(callback)});
    CallDll(dll, "addUNZIP_ArchiveName", {archive_.string()});
    CallDll(dll, "addUNZIP_Include", {include});
    if (exclude.isText()) CallDll(dll, "addUNZIP_Exclude", {exclude});
    CallDll(dll, "addUNZIP_RestoreStructure", {restore ? 1 : 0});
    CallDll(dll, "addUNZIP_Overwrite", {overwrite});
    CallDll(dll, "addUNZIP_ExtractTo", {programTarget_.empty() ? target_.string() : programTarget_});
    const int count = CallDll(dll, "addUNZIP", {});
    rt::os::UnloadDll(dll);
    return count;
  }

  std::vector<Message> MessagesNumbered(int number) const {
    std::vector<Message> out;
    for (const Message& m : messages_) {
      if (m.number == number) out.push_back(m);
    }
    return out;
  }

  fs::path root_, archive_, target_;
  std::string programTarget_;  // the target as the program names it, when not target_ itself
  std::vector<Message> messages_;
};

// `count` entries of one byte each, named 0.txt, 1.txt ...
std::vector<ZipEntry> OneByteEntries(int count) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({std::to_string(i) + ".txt", "x"});
  return entries;
}

const std::string kBinary = [] {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
  return bytes;
}();

TEST_F(UnzipTest, UnpacksEveryFileByteExactWithProgress) {
  MakeZip(archive_, {{"a.txt", "alpha\r\n"}, {"sub/B.DBF", kBinary}, {"sub/deeper/c.ntx", ""}});
  ASSERT_EQ(Unpack("*.*", false, 11), 3);
  EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"a.txt", "B.DBF", "c.ntx"}));
  EXPECT_EQ(ReadFile(target_ / "B.DBF"), kBinary);
  EXPECT_EQ(ReadFile(target_ / "a.txt"), "alpha\r\n");

  // Fields 2, 6, 7, 8 and 9: file, file count, file number, total and done bytes.
  const auto done = MessagesNumbered(14);
  ASSERT_EQ(done.size(), 3u);
  ASSERT_EQ(MessagesNumbered(12).size(), 3u);
  const auto second = Fields(done[1].text);
  ASSERT_GE(second.size(), 9u);
  EXPECT_EQ(second[1], "sub/B.DBF");
  EXPECT_EQ(second[5], "3");
  EXPECT_EQ(second[6], "2");
  EXPECT_EQ(second[7], "3007");
  EXPECT_EQ(second[8], "3007");
  EXPECT_EQ(Fields(MessagesNumbered(12)[1].text)[8], "7");
}

TEST_F(UnzipTest, MasksStructureAndOverwrite) {
  MakeZip(archive_, {{"a.txt", "new"}, {"sub/b.dbf", "b"}, {"sub/c.DBF", "c"}});
  EXPECT_EQ(Unpack("*.dbf", true, 11), 2);
  EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"sub", "sub/b.dbf", "sub/c.DBF"}));

  EXPECT_EQ(Unpack("*.*", false, 11, Value("c.*")), 2);
  EXPECT_TRUE(fs::exists(target_ / "a.txt"));
  EXPECT_FALSE(fs::exists(target_ / "c.DBF"));

  std::ofstream(target_ / "a.txt") << "old";
  messages_.clear();
  EXPECT_EQ(Unpack("a.txt", false, 12), 0);
  EXPECT_EQ(ReadFile(target_ / "a.txt"), "old");
  EXPECT_EQ(MessagesNumbered(21).size(), 1u);
  EXPECT_EQ(Unpack("A.TXT", false, 11), 1);
  EXPECT_EQ(ReadFile(target_ / "a.txt"), "new");
}

TEST_F(UnzipTest, HostileEntriesAreRefusedAndNothingLandsOutside) {
  const std::string absolute = root_.string() + "/absolute.txt";
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "structure restored" : "flat");
    fs::remove_all(target_);
    messages_.clear();
    MakeZip(archive_, {{absolute, "x"},
                       {"../escape.txt", "x"},
                       {"sub/../../escape2.txt", "x"},
                       {"..\\escape3.txt", "x"},
                       {"C:\\windows.txt", "x"},
                       {"link", "/etc/passwd", true},
                       {"ok.txt", "fine"}});
    EXPECT_EQ(Unpack("*.*", restore, 11), 1);
    EXPECT_EQ(MessagesNumbered(21).size(), 6u);
    EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"ok.txt"}));
    EXPECT_EQ(FilesBelow(root_), (std::set<std::string>{"NEWFILES.ZIP", "target", "target/ok.txt"}));
  }
}

TEST_F(UnzipTest, AFolderLinkInsideTheTargetIsNotFollowed) {
  fs::create_directories(target_);
  fs::create_directories(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", target_ / "sub");
  MakeZip(archive_, {{"sub/x.txt", "x"}});
  EXPECT_EQ(Unpack("*.*", true, 11), 0);
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
  EXPECT_EQ(MessagesNumbered(21).size(), 1u);
}

TEST_F(UnzipTest, NamesAreWindows1252ForTheProgramAndUtf8OnDisk) {
  MakeZip(archive_, {{"Caf\xC3\xA9.txt", "x"}, {"other.txt", "y"}});
  EXPECT_EQ(Unpack("caf\xE9.*", false, 11), 1);
  EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"Caf\xC3\xA9.txt"}));
  ASSERT_EQ(MessagesNumbered(14).size(), 1u);
  EXPECT_EQ(Fields(MessagesNumbered(14)[0].text)[1], "Caf\xE9.txt");
}

// Entry names come in UTF-8 or, unflagged, in code page 437; either way the
// file is named in UTF-8 on disk, and the program's masks and messages hold
// the name's letters in Windows-1252, as does the target it names.
TEST_F(UnzipTest, AccentedEntriesOfEitherCodingLandUnderAnAccentedTarget) {
  target_ = root_ / "A\xC3\xB1o";
  programTarget_ = root_.string() + "/A\xF1o";
  MakeZip(archive_, {{"Pe\xC3\xB1" "a Caf\xC3\xA9.txt", "x"},
                     {"Ni\xA4o.dbf", "y", false, true},  // ñ is 0xA4 in code page 437
                     {"other.txt", "z"}});
  EXPECT_EQ(Unpack("*\xD1*", false, 11), 2);  // Ñ matches ñ
  EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"Pe\xC3\xB1" "a Caf\xC3\xA9.txt", "Ni\xC3\xB1o.dbf"}));
  const auto done = MessagesNumbered(14);
  ASSERT_EQ(done.size(), 2u);
  std::set<std::string> names, targets;
  for (const Message& m : done) {
    names.insert(Fields(m.text)[1]);
    targets.insert(Fields(m.text)[4]);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Pe\xF1" "a Caf\xE9.txt", "Ni\xF1o.dbf"}));
  EXPECT_EQ(targets, (std::set<std::string>{programTarget_ + "/Pe\xF1" "a Caf\xE9.txt", programTarget_ + "/Ni\xF1o.dbf"}));
}

// An entry that holds more than it declares is cut off there and removed;
// the others are unpacked.
TEST_F(UnzipTest, AnEntryInflatingPastItsDeclaredSizeIsStoppedAndRemoved) {
  MakeZip(archive_, {{"a.txt", "alpha"}, {"bomb.dbf", std::string(4 << 20, '\0')}, {"c.txt", "gamma"}});
  DeclareSize(archive_, "bomb.dbf", 1000);
  EXPECT_EQ(Unpack("*.*", false, 11), 2);
  EXPECT_EQ(FilesBelow(target_), (std::set<std::string>{"a.txt", "c.txt"}));
  const auto leftOut = MessagesNumbered(21);
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_EQ(leftOut[0].text, "bomb.dbf holds more than the 1000 bytes it declares: left out");
}

// A refused archive writes nothing, not even the target folder, and
// leaves what is there alone.
TEST_F(UnzipTest, AnArchiveTooBigOrWithTwoEntriesForOneFileIsRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::vector<std::pair<std::string, uint32_t>> declared;
    bool restore;
    std::string refusal;  // after "Refused archive <path>: "
  };
  const uint32_t k150MB = 150u << 20;
  const Case cases[] = {
      {"one entry over the limit", {{"a.txt", "a"}, {"big.dbf", "b"}}, {{"big.dbf", 300u << 20}}, false,
       "it would unpack to more than 268435456 bytes"},
      {"together over the limit", {{"one.dbf", "1"}, {"two.dbf", "2"}}, {{"one.dbf", k150MB}, {"two.dbf", k150MB}},
       false, "it would unpack to more than 268435456 bytes"},
      {"one file name in two folders", {{"a/X.DBF", "1"}, {"c.txt", "c"}, {"b/X.DBF", "2"}}, {}, false,
       "a/X.DBF and b/X.DBF would both be written to X.DBF"},
      {"one path twice, structure kept", {{"a/X.DBF", "1"}, {"a/./X.DBF", "2"}}, {}, true,
       "a/X.DBF and a/./X.DBF would both be written to a/X.DBF"},
      {"names that differ only in case", {{"X.DBF", "1"}, {"c.txt", "c"}, {"x.dbf", "2"}}, {}, false,
       "X.DBF and x.dbf would both be written to x.dbf"},
      {"accented paths that differ only in case, structure kept",
       {{"Sub/\xC3\x91o.txt", "1"}, {"sUB/\xC3\xB1O.TXT", "2"}}, {}, true,
       "Sub/\xD1o.txt and sUB/\xF1O.TXT would both be written to sUB/\xF1O.TXT"},
      {"a file where another entry needs a folder", {{"a/X.DBF", "1"}, {"c.txt", "c"}, {"A", "2"}}, {}, true,
       "A and a/X.DBF would need A as a file and as a folder"},
      {"a name longer than a folder takes, last", {{"a.txt", "a"}, {std::string(252, 'n') + ".dbf", "x"}}, {},
       false, std::string(252, 'n') + ".dbf holds a name longer than 255 bytes"},
      {"a folder name longer than a folder takes", {{std::string(256, 'f') + "/a.txt", "a"}}, {}, true,
       std::string(256, 'f') + "/a.txt holds a name longer than 255 bytes"},
      {"more entries than 10000", OneByteEntries(10001), {}, false, "it holds 10001 entries, more than 10000"},
  };
  for (const bool targetExists : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (targetExists ? ", target there" : ", no target"));
      fs::remove_all(target_);
      if (targetExists) {
        fs::create_directories(target_);
        std::ofstream(target_ / "X.DBF") << "old";
      }
      messages_.clear();
      MakeZip(archive_, c.entries);
      for (const auto& [entry, size] : c.declared) DeclareSize(archive_, entry, size);
      EXPECT_EQ(Unpack("*.*", c.restore, 11), 0);
      EXPECT_EQ(fs::exists(target_), targetExists);
      if (targetExists) {
        EXPECT_EQ(FilesBelow(target_), std::set<std::string>{"X.DBF"});
        EXPECT_EQ(ReadFile(target_ / "X.DBF"), "old");
      }
      EXPECT_TRUE(MessagesNumbered(12).empty());
      const auto refused = MessagesNumbered(22);
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].text, "Refused archive " + archive_.string() + ": " + c.refusal);
    }
  }
  MakeZip(archive_, {{"a/X.DBF", "1"}, {"b/X.DBF", "2"}});
  EXPECT_EQ(Unpack("*.*", true, 11), 2) << "two folders kept apart";
}

// Each file takes whole blocks of the file system, at least one: an empty
// file too.
TEST_F(UnzipTest, AnArchiveNeedingMoreBlocksThanAreFreeIsRefusedWhole) {
  MakeZip(archive_, {{"a.txt", "12345"}, {"b.txt", "123456"}, {"empty.txt", ""}});
  const fs::path target = root_ / "new" / "target";
  struct Case {
    std::optional<unzip::FreeSpace> free;
    int32_t unpacked;
  };
  using Free = unzip::FreeSpace;
  const Case cases[] = {
      {Free{1, 11}, 0}, {std::nullopt, 0}, {Free{1, 12}, 3},      // blocks of a byte: 5 + 6 + 1 needed
      {Free{4, 4}, 0},  {Free{4, 5}, 3},                           // 5 and 6 bytes take 2 blocks each
      {Free{4096, 2}, 0}, {Free{4096, 3}, 3}, {Free{0, 100}, 0},  // a block each; no block size known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(c.free->freeBlocks) + " blocks of " + std::to_string(c.free->blockSize) +
                              " bytes free"
                        : "free space unknown");
    std::vector<std::string> asked, texts;
    unzip::Room room;
    room.freeSpace = [&](const std::string& folder) {
      asked.push_back(folder);
      return c.free;
    };
    unzip::UnpackSettings settings;
    settings.archive = archive_.string();
    settings.target = target.string();
    const int32_t count =
        unzip::Unpack(settings, [&](int32_t number, const std::string& text) {
          if (number == 22) texts.push_back(text);
        }, room);
    EXPECT_EQ(count, c.unpacked);
    EXPECT_EQ(asked, std::vector<std::string>{root_.string()}) << "the nearest folder there is";
    EXPECT_EQ(fs::exists(target), c.unpacked > 0);
    EXPECT_EQ(texts.size(), c.unpacked > 0 ? 0u : 1u);
    fs::remove_all(root_ / "new");
  }
}

// What a child in a file system of `megabytes` reports: the files it
// unpacked, the files left in the file system and the archive errors (22).
struct SmallFileSystemRun {
  bool unmade = false;  // this machine lets no test make the file system (a skip)
  int exitCode = 0;     // the child's; -1 when a signal ended it
  bool ran = false;     // the child reported an unpacking to its end
  int unpacked = 0;
  int filesLeft = 0;
  std::vector<std::string> refusals;
};

// Unpacks `archive` into a tmpfs of `megabytes` mounted at `mountPoint` in a
// child process of its own mount namespace, so the file system lives and goes
// with that child and nothing outside it sees the mount. The child's first
// line says whether the file system could be made; a child that ends in any
// other way than by reporting one or the other (a crash in Unpack) shows in
// `exitCode` and `ran`.
SmallFileSystemRun UnpackIntoSmallFileSystem(const fs::path& archive, const fs::path& mountPoint, int megabytes) {
  const fs::path reportFile = mountPoint.string() + ".report";
  fs::create_directories(mountPoint);
  SmallFileSystemRun run;
  run.exitCode = rt::testing::ExitCodeInChild([&] {
    std::ofstream report(reportFile);
    if (!EnterPrivateMountNamespace() ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, ("size=" + std::to_string(megabytes) + "m").c_str()) != 0) {
      report << "unmade" << std::endl;
      return;
    }
    report << "made" << std::endl;
    unzip::UnpackSettings settings;
    settings.archive = archive.string();
    settings.target = (mountPoint / "target").string();
    std::vector<std::string> refusals;
    const int32_t unpacked = unzip::Unpack(settings, [&](int32_t number, const std::string& text) {
      if (number == 22) refusals.push_back(text);
    });
    report << "ran " << unpacked << " " << std::distance(fs::recursive_directory_iterator(mountPoint), {}) << "\n";
    for (const std::string& refusal : refusals) report << refusal << "\n";
  });
  std::ifstream in(reportFile);
  std::string made, ran;
  in >> made;
  run.unmade = made == "unmade";
  in >> ran >> run.unpacked >> run.filesLeft >> std::ws;
  run.ran = made == "made" && ran == "ran";
  for (std::string line; std::getline(in, line);) run.refusals.push_back(line);
  return run;
}

// A real tmpfs of a megabyte: 256 blocks of 4 KB (16 of 64 KB).
TEST_F(UnzipTest, OneByteFilesCountAsTheBlocksTheyTakeInARealSmallFileSystem) {
  struct Case {
    int entries;
    bool refused;
  };
  for (const Case c : {Case{300, true}, Case{8, false}}) {
    SCOPED_TRACE(std::to_string(c.entries) + " one-byte entries");
    MakeZip(archive_, OneByteEntries(c.entries));
    const fs::path mountPoint = root_ / ("small" + std::to_string(c.entries));
    const SmallFileSystemRun run = UnpackIntoSmallFileSystem(archive_, mountPoint, 1);
    if (run.unmade && run.exitCode == 0) GTEST_SKIP() << "no mount namespace can be made here";
    ASSERT_EQ(run.exitCode, 0) << "the child unpacking did not end well";
    ASSERT_TRUE(run.ran) << "the child never reported its unpacking";
    EXPECT_EQ(run.unpacked, c.refused ? 0 : c.entries);
    EXPECT_EQ(run.filesLeft, c.refused ? 0 : c.entries + 1) << "the target folder and its files";
    ASSERT_EQ(run.refusals.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_NE(run.refusals[0].find("it needs 300 blocks of "), std::string::npos) << run.refusals[0];
    }
  }
}

TEST_F(UnzipTest, MissingArchiveUnpacksNothingAndSaysSo) {
  EXPECT_EQ(Unpack("*.*", false, 11), 0);
  EXPECT_EQ(MessagesNumbered(22).size(), 1u);
}

}  // namespace
