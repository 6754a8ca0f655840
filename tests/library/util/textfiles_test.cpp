#include "library/util/textfiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "library/util/prompts.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "tests/library/testfolder.h"

namespace {

namespace fs = std::filesystem;
using libtest::ReadAll;
using libtest::WriteAll;
using rt::Value;

// A fresh folder, and prompts answered from a script.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>& offered) {
          notices.push_back(lines);
          options.push_back(offered);
          return choices.empty() ? 3 : Next(choices);
        },
        .getName = [this](const std::string&) { return names.empty() ? std::string() : Next(names); },
        .yesNo = [this](const std::string& question) {
          questions.push_back(question);
          return replace;
        },
    });
  }
  void TearDown() override {
    util::SetPrompts(previous_);
    rt::os::ClearIoFaults();
  }
  template <class T>
  static T Next(std::vector<T>& script) {
    T first = script.front();
    script.erase(script.begin());
    return first;
  }

  std::vector<int> choices;          // the answers to the notices
  std::vector<std::string> names;    // the names entered
  bool replace = false;              // the answer to "Replace it?"
  std::vector<std::vector<std::string>> notices;
  std::vector<std::vector<std::string>> options;  // each notice's, as offered
  std::vector<std::string> questions;
  libtest::TempFolder dir_{"textfiles"};
  util::Prompts previous_;
};

TEST_F(TextFileTest, LineEnds) {
  struct Case {
    const char* text;
    Value lCrAtEnd;
    const char* written;
  } cases[] = {
      {"abc", Value(), "abc\r\n"},
      {"abc\r\n", Value(), "abc\r\n"},
      {"abc", Value(false), "abc"},
      {"", Value(), "\r\n"},
      {"abc", Value("yes"), "abc\r\n"},
  };
  for (const Case& c : cases) {
    std::string file = "out.txt";
    fs::remove(dir_ / file);
    EXPECT_TRUE(MyFileAppend(file, c.text, c.lCrAtEnd));
    EXPECT_EQ(ReadAll(dir_ / file), c.written) << c.text;
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(TextFileTest, AppendsToTheEnd) {
  std::string file = "LOG.TXT";
  WriteAll(dir_ / "log.txt", "one\r\n");
  EXPECT_TRUE(MyFileAppend(file, "two"));
  EXPECT_EQ(ReadAll(dir_ / "log.txt"), "one\r\ntwo\r\n") << "found without regard to case";
}

TEST_F(TextFileTest, StartMakesANewFileWithoutAQuestion) {
  std::string file = "new.csv";
  EXPECT_TRUE(MyFileStart(file, "a,b"));
  EXPECT_EQ(ReadAll(dir_ / "new.csv"), "a,b\r\n");
  EXPECT_TRUE(questions.empty());
}

TEST_F(TextFileTest, StartReplacesAnExistingFileOnlyWhenTheUserSaysSo) {
  WriteAll(dir_ / "old.csv", "a long old content\r\n");
  std::string file = "old.csv";
  EXPECT_FALSE(MyFileStart(file, "x"));
  EXPECT_EQ(ReadAll(dir_ / "old.csv"), "a long old content\r\n");
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (std::vector<std::string>{"Aborted csv write", "old.csv"}));

  replace = true;
  EXPECT_TRUE(MyFileStart(file, "x"));
  EXPECT_EQ(ReadAll(dir_ / "old.csv"), "x\r\n") << "written anew, nothing of the old left";
}

TEST_F(TextFileTest, StartNeverReplacesATable) {
  replace = true;
  for (const char* name : {"CUSTOMER.DBF", "customer.ntx", "Notes.Dbt"}) {
    WriteAll(dir_ / name, "table");
    std::string file = name;
    EXPECT_FALSE(MyFileStart(file, "x")) << name;
    EXPECT_EQ(ReadAll(dir_ / name), "table");
  }
  EXPECT_TRUE(questions.empty());
}

TEST_F(TextFileTest, ANameChosenAtTheRetryPromptIsUsedAndHandedBack) {
  WriteAll(dir_ / "busy.txt", "");
  int locker = rt::FOpen("busy.txt", rt::os::kOpenReadWrite | rt::os::kShareExclusive);
  ASSERT_GE(locker, 0);
  choices = {1, 2};  // retry, then another name
  names = {"  other.txt  "};
  std::string file = "busy.txt";
  EXPECT_TRUE(MyFileAppend(file, "text"));
  EXPECT_EQ(file, "other.txt");
  EXPECT_EQ(ReadAll(dir_ / "other.txt"), "text\r\n");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0][0], "Error 32 opening busy.txt");
  rt::FClose(locker);
}

TEST_F(TextFileTest, AbortWritesAProblemReportAndFails) {
  fs::create_directory(dir_ / "folder.txt");
  std::string file = "folder.txt";
  EXPECT_FALSE(MyFileAppend(file, "text"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(ReadAll(dir_ / "VERUVERE.ZID").find("Error 5 opening folder.txt"), std::string::npos);
}

// A question cancelled (Esc, its close, or any box at the program's end) is
// the abort: asked again, it would be cancelled again for ever.
TEST_F(TextFileTest, ACancelledQuestionAbortsTheWriteAndTheErase) {
  fs::create_directory(dir_ / "folder.txt");
  WriteAll(dir_ / "busy.txt", "x");
  int locker = rt::FOpen("busy.txt", rt::os::kOpenRead | rt::os::kShareDenyNone);
  ASSERT_GE(locker, 0);
  struct Case {
    const char* what;
    std::function<bool()> gaveUp;
  } cases[] = {
      {"the failed write's question", [] {
         std::string file = "folder.txt";
         return !MyFileAppend(file, "text");
       }},
      {"the erase's three-choice question", [] {
         std::string file = "busy.txt";
         return MyFErase(file, Value(true)) == -1;
       }},
      {"the erase's retry or abort", [] {
         std::string file = "busy.txt";
         return MyFErase(file) == -1;
       }},
  };
  for (const Case& c : cases) {
    notices.clear();
    choices = {0};  // asked again, the script's default answer, the abort, ends it
    EXPECT_TRUE(c.gaveUp()) << c.what;
    EXPECT_EQ(notices.size(), 1u) << c.what << ": asked again after the cancel";
  }
  EXPECT_NE(ReadAll(dir_ / "VERUVERE.ZID").find("Error 5 opening folder.txt"), std::string::npos)
      << "no problem report of the write given up";
  rt::FClose(locker);
}

// What a failed write's box offers, a symbolic link's too.
const std::vector<std::string> kFailedWriteChoices = {"Close any other program using the file and try again",
                                                      "Change file name/location and try again", "Abort file write"};
// The box of a symbolic link at UpdNotes.TXT.
const std::vector<std::string> kLinkBox = {
    "Error 681 opening UpdNotes.TXT", "UpdNotes.TXT is a symbolic link: the program writes no file through one."};

// Another member of the data folder's group can put a symbolic link where a
// text file of the program stands, naming a file of the user running this
// copy. Nothing reaches that file, a dangling link's target is not made, the
// link stays, and the name is refused, told as a link.
TEST_F(TextFileTest, ASymbolicLinkAtTheNameIsRefusedAndNothingReachesItsTarget) {
  const fs::path own = dir_ / "elsewhere" / "own.txt";
  fs::create_directory(dir_ / "elsewhere");
  const struct {
    const char* what;
    std::function<bool(std::string& name)> write;
    bool boxed;  // else FError tells
  } writers[] = {
      {"AppendToFile", [](std::string& name) { return util::AppendToFile(name, "imported row\r\n"); }, false},
      {"MyFileAppend", [](std::string& name) { return MyFileAppend(name, "imported row"); }, true},
      {"MyFileStart", [](std::string& name) { return MyFileStart(name, "imported row"); }, true},
  };
  for (const auto& writer : writers) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(writer.what) + (dangling ? ", a dangling link" : ", a link to a file elsewhere"));
      fs::remove(dir_ / "UpdNotes.TXT");
      fs::remove(dir_ / "VERUVERE.ZID");
      fs::remove(own);
      if (!dangling) {
        WriteAll(own, "another user's own\r\n");
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
      }
      fs::create_symlink(own, dir_ / "UpdNotes.TXT");
      notices.clear();
      options.clear();
      std::string file = "UpdNotes.TXT";
      EXPECT_FALSE(writer.write(file));
      if (writer.boxed) {
        EXPECT_EQ(notices, std::vector<std::vector<std::string>>{kLinkBox});
        EXPECT_EQ(options, std::vector<std::vector<std::string>>{kFailedWriteChoices});
        EXPECT_NE(ReadAll(dir_ / "VERUVERE.ZID").find(kLinkBox[0] + "  " + kLinkBox[1]), std::string::npos)
            << "the abort's problem report says what the box said";
      } else {
        EXPECT_EQ(rt::FError(), rt::os::winerr::kStoppedOnSymlink);
        EXPECT_TRUE(notices.empty());
      }
      EXPECT_TRUE(questions.empty()) << "a link is not offered as a file to replace";
      if (dangling) EXPECT_FALSE(fs::exists(own)) << "the dangling link's target was made";
      else EXPECT_EQ(ReadAll(own), "another user's own\r\n");
      EXPECT_TRUE(fs::is_symlink(dir_ / "UpdNotes.TXT")) << "the link was replaced";
    }
  }
}

// The link's box keeps the failed write's choices and what they do: trying
// again meets the link again and says so again; another name is written and
// handed back; the link's target stays as it was.
TEST_F(TextFileTest, ALinksBoxTriesAgainOrTakesAnotherName) {
  const fs::path own = dir_ / "elsewhere" / "own.txt";
  fs::create_directory(dir_ / "elsewhere");
  WriteAll(own, "another user's own\r\n");
  fs::create_symlink(own, dir_ / "UpdNotes.TXT");
  for (bool anew : {false, true}) {
    SCOPED_TRACE(anew ? "written anew" : "appended");
    fs::remove(dir_ / "mine.txt");
    notices.clear();
    choices = {1, 2};  // try again, then another name
    names = {"mine.txt"};
    std::string file = "UpdNotes.TXT";
    EXPECT_TRUE(anew ? MyFileStart(file, "row") : MyFileAppend(file, "row"));
    EXPECT_EQ(file, "mine.txt");
    EXPECT_EQ(ReadAll(dir_ / "mine.txt"), "row\r\n");
    EXPECT_EQ(notices, (std::vector<std::vector<std::string>>{kLinkBox, kLinkBox}));
    EXPECT_EQ(ReadAll(own), "another user's own\r\n");
  }
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(fs::exists(dir_ / "VERUVERE.ZID")) << "no write was given up";
}

// Links in the folders above a file's name are followed: a data folder
// reached through a linked folder (or a mount) is written as before.
TEST_F(TextFileTest, AFolderReachedThroughALinkIsWrittenAsBefore) {
  fs::create_directory(dir_ / "shared");
  fs::create_directory_symlink(dir_ / "shared", dir_ / "data");
  std::string notes = "data/UpdNotes.TXT", list = "data/list.csv";
  EXPECT_TRUE(util::AppendToFile(notes, "one\r\n"));
  EXPECT_TRUE(MyFileAppend(notes, "two"));
  EXPECT_TRUE(MyFileStart(list, "a,b"));
  EXPECT_EQ(ReadAll(dir_ / "shared" / "UpdNotes.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(ReadAll(dir_ / "shared" / "list.csv"), "a,b\r\n");
  EXPECT_TRUE(notices.empty());
}

TEST_F(TextFileTest, AFullDiskOnAppendIsReportedAndTheOldTextKept) {
  WriteAll(dir_ / "notes.txt", "kept\r\n");
  rt::os::InjectIoFault(rt::os::IoFault::ShortWrite, "notes.txt");
  std::string file = "notes.txt";
  EXPECT_FALSE(MyFileAppend(file, "a longer line of text"));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0][0], "Error 112 writing notes.txt");
  EXPECT_EQ(ReadAll(dir_ / "notes.txt"), "kept\r\n");
}

TEST_F(TextFileTest, AFullDiskWritingAnewKeepsTheOldFile) {
  WriteAll(dir_ / "export.csv", "old\r\n");
  replace = true;
  std::string file = "export.csv";
  std::string big(64 * 1024, 'x');
  // The file size limit stands in for a full disk.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = MyFileStart(file, big);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0][0], "Error 112 writing export.csv");
  EXPECT_EQ(ReadAll(dir_ / "export.csv"), "old\r\n");
}

TEST_F(TextFileTest, EraseOfABusyFileOffersAnotherName) {
  WriteAll(dir_ / "busy.txt", "x");
  int locker = rt::FOpen("busy.txt", rt::os::kOpenRead | rt::os::kShareDenyNone);
  ASSERT_GE(locker, 0);
  choices = {2};
  names = {"free.txt"};
  std::string file = "busy.txt";
  EXPECT_EQ(MyFErase(file, Value(true)), 0);
  EXPECT_EQ(file, "free.txt");
  EXPECT_TRUE(fs::exists(dir_ / "busy.txt"));
  EXPECT_NE(ReadAll(dir_ / "VERUVERE.ZID").find("Error Erasing file:busy.txt:         32"), std::string::npos);
  choices = {2};  // Abort of the two-choice prompt
  file = "busy.txt";
  EXPECT_EQ(MyFErase(file), -1);
  rt::FClose(locker);
  EXPECT_EQ(MyFErase(file), 0);
  EXPECT_FALSE(fs::exists(dir_ / "busy.txt"));
}

}  // namespace
