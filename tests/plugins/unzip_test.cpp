// The unzip library driven through the DLL-call facility, as the program
// drives it: settings one call at a time, a code block as the callback.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace fs = std::filesystem;
using rt::Value;
using rt::os::CallDll;

namespace {

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool link = false;  // stored as a Unix symbolic link whose target is `bytes`
};

void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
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
    CallDll(dll, "addUNZIP_ExtractTo", {target_.string()});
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
  std::vector<Message> messages_;
};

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

TEST_F(UnzipTest, MissingArchiveUnpacksNothingAndSaysSo) {
  EXPECT_EQ(Unpack("*.*", false, 11), 0);
  EXPECT_EQ(MessagesNumbered(22).size(), 1u);
}

}  // namespace
