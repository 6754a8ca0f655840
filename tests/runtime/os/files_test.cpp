#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <utility>

#include "runtime/core/array.h"
#include "runtime/os/files.h"
#include "tempfolder.h"

namespace rt {
namespace {

using FilesTest = rt::testing::TempFolder;
using namespace os;

TEST_F(FilesTest, FileTestsOrdinaryFilesWithWildcards) {
  makeFile("ACECC.DBF");
  makeFile(".hidden.dbf");
  makeFolder("Folder.dbf");
  struct Case {
    const char* pattern;
    bool exists;
  };
  const Case cases[] = {
      {"ACECC.DBF", true},   {"acecc.dbf", true},  {"*.dbf", true},   {"A?ECC.*", true},
      {"B*.dbf", false},     {"missing", false},   {"Folder.dbf", false},  // folders are no files
      {"F*.DBF", false},     {".hidden.dbf", true},  // named exactly
      {".h*", false},        {"nofolder/*.dbf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(File(path(c.pattern)), c.exists);
  }
  EXPECT_FALSE(File(""));
}

// What stands at a name, told without opening it: a pipe with no writer
// would hold an open; a link is told as a link, whatever it leads to.
TEST_F(FilesTest, KindAtTellsWhatStandsAtANameWithoutOpeningIt) {
  makeFile("Mark.txt");
  makeFolder("Folder");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(path("Mark.txt").c_str(), path("link").c_str()), 0);
  ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
  const struct {
    const char* name;
    EntryKind kind;
  } cases[] = {{"Mark.txt", EntryKind::kFile},     {"mark.TXT", EntryKind::kFile}, {"Folder", EntryKind::kFolder},
               {"pipe", EntryKind::kPipe},         {"link", EntryKind::kLink},     {"dangling", EntryKind::kLink},
               {"missing", EntryKind::kNothing},   {"/dev/null", EntryKind::kDevice}};
  for (const auto& c : cases) {
    const std::string name = c.name[0] == '/' ? c.name : path(c.name);
    EXPECT_EQ(KindAt(name), c.kind) << c.name;
  }
  EXPECT_EQ(KindAt(""), EntryKind::kNothing);
}

TEST_F(FilesTest, DirectoryRowsHoldNameSizeDateTimeAndAttributes) {
  makeFile("b.txt", "abc");
  makeFile("A.DBF", "0123456789");
  makeFile("Sub/inner.txt");
  makeFile(".hidden");
  makeFile("ro.txt", "r");
  chmod(path("ro.txt").c_str(), 0444);
  setLocalTime("b.txt", 2024, 3, 5, 13, 7, 9);

  ArrayPtr rows = Directory(path("*"));
  ASSERT_EQ(rows->size(), 3u);  // A.DBF, b.txt, ro.txt: sorted, no folder, nothing hidden
  const Array& a = *rows->at(1).array();
  const Array& b = *rows->at(2).array();
  EXPECT_EQ(a.at(1).text(), "A.DBF");
  EXPECT_EQ(a.at(2).num(), 10);
  EXPECT_EQ(b.at(1).text(), "b.txt");
  EXPECT_EQ(b.at(2).num(), 3);
  EXPECT_EQ(b.at(3).date(), Date::fromYmd(2024, 3, 5));
  EXPECT_EQ(b.at(4).text(), "13:07:09");
  EXPECT_EQ(b.at(5).text(), "A");
  EXPECT_EQ(rows->at(3).array()->at(5).text(), "RA");

  struct Case {
    const char* pattern;
    const char* attributes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*", "D", {"A.DBF", "b.txt", "ro.txt", "Sub"}},
      {"*", "DH", {".hidden", "A.DBF", "b.txt", "ro.txt", "Sub"}},
      {"SUB\\", "", {"inner.txt"}},  // a folder ending in a separator lists all of it
      {"sub", "", {}},
      {"sub", "D", {"Sub"}},  // a folder named by itself, when folders are asked for
      {"*.TXT", "", {"b.txt", "ro.txt"}},
      {"b.TXT", "", {"b.txt"}},
      {"missing/*", "D", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.attributes);
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(path(c.pattern), c.attributes)) names.push_back(e.name);
    EXPECT_EQ(names, c.names);
  }
  std::vector<DirEntry> folder = ListDirectory(path("sub"), "D");
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0].attributes, "D");
  EXPECT_EQ(folder[0].size, 0);
}

TEST_F(FilesTest, EraseReportsWhyItFailed) {
  makeFile("keep/open.txt", "x");
  makeFile("Gone.TXT", "x");
  makeFile("ro.txt", "x");
  chmod(path("ro.txt").c_str(), 0444);
  int handle = FOpen(path("keep/open.txt"), kOpenRead | kShareDenyNone);
  ASSERT_GT(handle, 0);
  struct Case {
    const char* name;
    int result;
    int error;
  };
  const Case cases[] = {
      {"gone.txt", 0, winerr::kNone},
      {"gone.txt", -1, winerr::kFileNotFound},
      {"nofolder/x.txt", -1, winerr::kPathNotFound},
      {"keep", -1, winerr::kAccessDenied},
      {"KEEP/OPEN.TXT", -1, winerr::kSharingViolation},
      {"RO.TXT", -1, winerr::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FErase(path(c.name)), c.result);
    EXPECT_EQ(FError(), c.error);
  }
  EXPECT_FALSE(exists("Gone.TXT"));
  ASSERT_TRUE(FClose(handle));
  EXPECT_EQ(FErase(path("keep/open.txt")), 0);
}

// A rename that must be refused, and the error it must leave.
struct RefusedRename {
  const char* from;
  const char* to;
  int error;
};

TEST_F(FilesTest, RenameNeverReplacesAndReportsWhy) {
  makeFile("old.txt", "old");
  makeFile("other.txt", "other");
  makeFile("busy.txt", "busy");
  int handle = FOpen(path("busy.txt"), kOpenWrite | kShareDenyNone);
  ASSERT_GT(handle, 0);
  const RefusedRename cases[] = {
      {"missing.txt", "x.txt", winerr::kFileNotFound},
      {"OLD.TXT", "Other.TXT", winerr::kFileExists},
      {"old.txt", "nofolder/x.txt", winerr::kPathNotFound},
      {"busy.txt", "x.txt", winerr::kSharingViolation},
  };
  for (const RefusedRename& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(FRename(path(c.from), path(c.to)), -1);
    EXPECT_EQ(FError(), c.error);
  }
  EXPECT_EQ(contents("other.txt"), "other");
  FClose(handle);

  EXPECT_EQ(FRename(path("OLD.txt"), path("Old.TXT")), 0);  // a change of case only
  EXPECT_EQ(contents("Old.TXT"), "old");
  EXPECT_EQ(FRename(path("old.txt"), path("new.txt")), 0);
  EXPECT_EQ(FError(), 0);
  EXPECT_EQ(contents("new.txt"), "old");
  EXPECT_EQ(entryCount(), 3);
}

// The table swap of a structure upgrade: the file built under a temporary
// name takes the old one's place in one step, whatever case either is given in.
TEST_F(FilesTest, ReplacingRenameSwapsInOneStepOrNotAtAll) {
  makeFile("ACECC.DBF", "old table");
  makeFile("acecc.tmp", "new table");
  makeFile("ro.dbf", "read-only");
  chmod(path("ro.dbf").c_str(), 0444);
  makeFile("open.dbf", "open");
  makeFile("folder.dbf/inside.txt");
  int handle = FOpen(path("open.dbf"), kOpenRead | kShareDenyNone);
  ASSERT_GT(handle, 0);
  const RefusedRename cases[] = {
      {"missing.tmp", "acecc.dbf", winerr::kFileNotFound},
      {"acecc.tmp", "ro.dbf", winerr::kAccessDenied},
      {"acecc.tmp", "open.dbf", winerr::kSharingViolation},
      {"open.dbf", "x.dbf", winerr::kSharingViolation},
      {"acecc.tmp", "folder.dbf", winerr::kAccessDenied},
      {"acecc.tmp", "nofolder/x.dbf", winerr::kPathNotFound},
  };
  for (const RefusedRename& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_FALSE(FRenameReplacing(path(c.from), path(c.to)));
    EXPECT_EQ(FError(), c.error);
  }
  FClose(handle);
  EXPECT_EQ(contents("ro.dbf"), "read-only");
  EXPECT_EQ(contents("open.dbf"), "open");

  EXPECT_TRUE(FRenameReplacing(path("ACECC.TMP"), path("AceCC.dbf")));
  EXPECT_EQ(FError(), 0);
  EXPECT_EQ(contents("ACECC.DBF"), "new table");  // the old name's case stays
  EXPECT_FALSE(exists("acecc.tmp"));
  EXPECT_TRUE(FRenameReplacing(path("acecc.dbf"), path("AceCC.Dbf")));  // a change of case only
  EXPECT_EQ(contents("AceCC.Dbf"), "new table");
  EXPECT_TRUE(FRenameReplacing(path("acecc.dbf"), path("moved.dbf")));  // no target: a plain rename
  EXPECT_EQ(contents("moved.dbf"), "new table");
  EXPECT_EQ(entryCount(), 4);
}

TEST_F(FilesTest, CopyReplacesTheTargetAndReportsAMissingSource) {
  std::string bytes("A\0B\r\n\xFF", 6);
  makeFile("Source.DBF", bytes);
  makeFile("target.dbf", "older and longer");
  EXPECT_TRUE(CopyFile(path("source.dbf"), path("TARGET.DBF")));
  EXPECT_EQ(contents("target.dbf"), bytes);
  EXPECT_TRUE(CopyFile(path("source.dbf"), path("new.dbf")));
  EXPECT_EQ(contents("new.dbf"), bytes);

  EXPECT_FALSE(CopyFile(path("missing.dbf"), path("never.dbf")));
  EXPECT_EQ(FError(), winerr::kFileNotFound);
  EXPECT_FALSE(exists("never.dbf"));
  EXPECT_FALSE(CopyFile(path("source.dbf"), path("nofolder/x.dbf")));
  EXPECT_EQ(FError(), winerr::kPathNotFound);
  EXPECT_EQ(entryCount(), 3);
}

TEST_F(FilesTest, WholeFilesKeepTheirBytes) {
  std::string bytes("line\r\n\0\x80\xFF", 9);
  EXPECT_TRUE(MemoWrit(path("Notes.TXT"), bytes));
  EXPECT_EQ(MemoRead(path("notes.txt")), bytes);
  EXPECT_EQ(FError(), 0);
  EXPECT_TRUE(MemoWrit(path("NOTES.txt"), "short"));
  EXPECT_EQ(contents("Notes.TXT"), "short");
  EXPECT_EQ(entryCount(), 1);
  EXPECT_TRUE(MemoWrit(path("empty.txt"), ""));
  EXPECT_EQ(MemoRead(path("empty.txt")), "");
  EXPECT_EQ(FError(), 0);

  EXPECT_EQ(MemoRead(path("missing.txt")), "");
  EXPECT_EQ(FError(), winerr::kFileNotFound);
  EXPECT_FALSE(MemoWrit(path("nofolder/x.txt"), "x"));
  EXPECT_EQ(FError(), winerr::kPathNotFound);
}

// A whole-file read never waits on its name: a pipe (whose open would wait
// for a writer), a socket and a device are refused at once with a code of
// their own, a folder as an open of it is; a file, or a link to one (a data
// folder of links), still reads.
TEST_F(FilesTest, AWholeFileReadRefusesWhatIsNoRegularFileAtOnce) {
  makeFile("Notes.txt", "the notes");
  makeFolder("Folder.txt");
  ASSERT_EQ(::mkfifo(path("Pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(path("Pipe.txt").c_str(), path("ToPipe.txt").c_str()), 0);
  ASSERT_EQ(::symlink(path("Notes.txt").c_str(), path("ToNotes.txt").c_str()), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path("Socket.txt").size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path("Socket.txt").c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  const struct {
    const char* name;
    int code;
    const char* read;
  } cases[] = {{"Pipe.txt", winerr::kNotRegularFile, ""},   {"ToPipe.txt", winerr::kNotRegularFile, ""},
               {"Socket.txt", winerr::kNotRegularFile, ""}, {"/dev/null", winerr::kNotRegularFile, ""},
               {"Folder.txt", winerr::kAccessDenied, ""},   {"notes.TXT", winerr::kNone, "the notes"},
               {"ToNotes.txt", winerr::kNone, "the notes"}};
  for (const auto& c : cases) {
    const std::string name = c.name[0] == '/' ? c.name : path(c.name);
    auto read = std::async(std::launch::async, [&] {
      std::string bytes = MemoRead(name);
      return std::pair{bytes, FError()};  // the reading thread's own last error
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the read waited";
      ::close(::open(path("Pipe.txt").c_str(), O_WRONLY | O_NONBLOCK));  // a writer comes and goes: the wait ends
    }
    const auto [bytes, code] = read.get();
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(bytes, c.read) << c.name;
  }
  ::close(listening);
  EXPECT_EQ(DosErrorMessage(winerr::kNotRegularFile), "The file cannot be accessed by the system");
}

// A file written anew is never put where a symbolic link stands at its name
// (in a folder shared with other users, the link could name any file of this
// one): the name is refused (681), the link stays, its target is untouched
// and a dangling link's not made. Links in the folders above are followed.
TEST_F(FilesTest, AWholeFileWriteRefusesASymbolicLinkAtItsName) {
  makeFile("elsewhere/own.txt", "another user's own");
  ASSERT_EQ(::symlink(path("elsewhere/own.txt").c_str(), path("Linked.txt").c_str()), 0);
  ASSERT_EQ(::symlink(path("elsewhere/none.txt").c_str(), path("Dangling.txt").c_str()), 0);
  const struct {
    const char* what;
    bool (*write)(std::string_view name, std::string_view bytes);
  } writers[] = {{"WriteFileAtomic", WriteFileAtomic}, {"MemoWrit", MemoWrit}};
  for (const auto& writer : writers) {
    for (const char* name : {"Linked.txt", "linked.TXT", "Dangling.txt"}) {
      SCOPED_TRACE(std::string(writer.what) + " " + name);
      EXPECT_FALSE(writer.write(path(name), "the program's own"));
      EXPECT_EQ(FError(), winerr::kStoppedOnSymlink);
      EXPECT_EQ(KindAt(path(name)), EntryKind::kLink) << "the link stays as it was";
    }
  }
  EXPECT_EQ(contents("elsewhere/own.txt"), "another user's own");
  EXPECT_FALSE(exists("elsewhere/none.txt"));
  EXPECT_EQ(entryCount(), 3) << "no temporary file left";
  EXPECT_EQ(DosErrorMessage(winerr::kStoppedOnSymlink), "The create operation stopped after reaching a symbolic link");

  ASSERT_EQ(::symlink(path("elsewhere").c_str(), path("data").c_str()), 0);
  EXPECT_TRUE(WriteFileAtomic(path("data/notes.txt"), "through the folder's link"));
  EXPECT_EQ(contents("elsewhere/notes.txt"), "through the folder's link");
}

// The read-only attribute that refuses write opens and erasing refuses a
// replace too, whichever way the bytes come.
TEST_F(FilesTest, ReadOnlyFilesAreNotReplaced) {
  makeFile("source.txt", "new");
  makeFile("ro.txt", "kept");
  chmod(path("ro.txt").c_str(), 0444);
  EXPECT_FALSE(MemoWrit(path("RO.TXT"), "new"));
  EXPECT_EQ(FError(), winerr::kAccessDenied);
  EXPECT_FALSE(CopyFile(path("source.txt"), path("ro.txt")));
  EXPECT_EQ(FError(), winerr::kAccessDenied);
  AtomicWriter writer(path("ro.txt"));
  EXPECT_FALSE(writer.ok());
  EXPECT_EQ(writer.error(), winerr::kAccessDenied);
  EXPECT_EQ(contents("ro.txt"), "kept");
  EXPECT_EQ(entryCount(), 2);
}

TEST_F(FilesTest, FoldersAreMadeAndRemoved) {
  EXPECT_TRUE(MakeFolder(path("Archive")));
  EXPECT_FALSE(MakeFolder(path("archive")));
  EXPECT_EQ(FError(), winerr::kFileExists);
  EXPECT_FALSE(MakeFolder(path("no/such")));
  EXPECT_EQ(FError(), winerr::kPathNotFound);
  makeFile("Archive/x.txt");
  EXPECT_FALSE(RemoveFolder(path("ARCHIVE")));
  EXPECT_EQ(FError(), winerr::kDirectoryNotEmpty);
  EXPECT_EQ(FErase(path("archive/X.TXT")), 0);
  EXPECT_TRUE(RemoveFolder(path("ARCHIVE")));
  EXPECT_EQ(entryCount(), 0);
}

// A write that fails half-way (the file-size limit stands in for a full disk)
// must leave the old file whole and no temporary file behind.
TEST_F(FilesTest, FailedReplaceLeavesTheOldFileIntact) {
  makeFile("data.qvf", "old contents");
  chmod(path("data.qvf").c_str(), 0640);
  std::string big(64 * 1024, 'n');

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = WriteFileAtomic(path("DATA.QVF"), big);
  int error = FError();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(error, winerr::kDiskFull);
  EXPECT_EQ(contents("data.qvf"), "old contents");
  EXPECT_EQ(entryCount(), 1);

  {
    AtomicWriter abandoned(path("data.qvf"));
    ASSERT_TRUE(abandoned.write("never committed"));
  }
  EXPECT_EQ(contents("data.qvf"), "old contents");
  EXPECT_EQ(entryCount(), 1);

  int denying = FOpen(path("data.qvf"), kOpenRead | kShareDenyWrite);
  ASSERT_GT(denying, 0);
  EXPECT_FALSE(WriteFileAtomic(path("data.qvf"), "new"));
  EXPECT_EQ(FError(), winerr::kSharingViolation);
  FClose(denying);

  AtomicWriter writer(path("data.qvf"));
  ASSERT_TRUE(writer.write("new "));
  ASSERT_TRUE(writer.write("contents"));
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(contents("data.qvf"), "new contents");
  struct stat st;
  ASSERT_EQ(stat(path("data.qvf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entryCount(), 1);
}

// A crashed writer leaves its temporary file behind, and after a restart the
// same process id comes again: such leftovers must not block a later replace.
TEST_F(FilesTest, LeftoverTemporariesDoNotBlockAReplace) {
  makeFile("sysvar.qvf", "old");
  for (int counter = 0; counter < 64; ++counter) {
    makeFile(".sysvar.qvf." + std::to_string(getpid()) + "." + std::to_string(counter) + ".tmp");
  }
  EXPECT_TRUE(WriteFileAtomic(path("sysvar.qvf"), "new"));
  EXPECT_EQ(FError(), winerr::kNone);
  EXPECT_EQ(contents("sysvar.qvf"), "new");
}

}  // namespace
}  // namespace rt
