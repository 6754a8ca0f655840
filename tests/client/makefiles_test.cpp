// MakeFiles driven through its real boxes, answered by keys offscreen: the
// clients chosen, each client's password typed, its file shown, and every
// way the run ends early.

#include "client/makefiles.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <thread>

#include "client/clientstocktable.h"
#include "client/disowneddatafile.h"
#include "client/recordfile.h"
#include "library/util/logsecrets.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/os/diskrecorder.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/dbfpeer.h"
#include "tests/client/exchangetables.h"
#include "tests/client/keyedfolder.h"
#include "tests/client/tableholder.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/golden.h"
#include "tests/support/commalocale.h"
#include "tests/support/seams.h"
#include "tests/support/await.h"

namespace client {
namespace {

using libtest::ReadAll;
using popups::testing::AwaitFocusIn;
using popups::testing::AwaitShownText;
using popups::testing::Driver;
using popups::testing::Stroke;
using popups::testing::TypeInto;
using popups::testing::TypeTextInto;
using rt::Value;
using rt::gui::testing::RunScenario;

const std::vector<ClientName> kThree = {{"1000001", "Alpha"}, {"1000002", "Beta"}, {"1000003", "Gamma"}};

// The user's side of one box: waits for it to show `text`, then types `keys`.
void Answer(const QString& title, const QString& text, const std::vector<Stroke>& keys) {
  EXPECT_TRUE(AwaitShownText(title, text)) << text.toStdString();
  TypeInto(title, keys);
}

void ChooseAll() { Answer("Choose Option", "What files to setup", {{Qt::Key_A}}); }

void TypePassword(const std::string& fin, const QString& typed) {
  EXPECT_TRUE(AwaitShownText(" ", QString::fromStdString("Enter the Password Supplied by Trelvik for " + fin)));
  if (!typed.isEmpty()) TypeTextInto(" ", typed);
  TypeInto(" ", {{Qt::Key_Return}});
}

class MakeFilesRun : public testing::KeyedDataFolder {
 protected:
  void TearDown() override {
    rt::testing::ClearSeams();
    KeyedDataFolder::TearDown();
  }

  std::string adt(const std::string& fin) const { return path("A" + fin + ".ADT"); }

  // The user closes the viewer showing the client's file.
  void CloseViewer(const std::string& fin) const {
    const QString title = QString::fromStdString("  File " + adt(fin));
    EXPECT_TRUE(AwaitFocusIn(title)) << "the file of " << fin << " shown";
    TypeInto(title, {{Qt::Key_Escape}});
  }

  // Gives the client its own stock table holding `stocks`, added in that order.
  static void GiveStocks(const std::string& fin, const std::vector<StockFigures>& stocks) {
    ASSERT_FALSE(OpenClientStockTable(fin).has_value());
    for (const StockFigures& s : stocks) {
      rt::DbAppend();
      rt::FieldPut(rt::FieldPos("STOCK"), Value(s.stock));
      rt::FieldPut(rt::FieldPos("ACE"), s.ace);
      rt::FieldPut(rt::FieldPos("CATCH"), s.catchFigure);
      rt::FieldPut(rt::FieldPos("CARRY"), s.carry);
      rt::FieldPut(rt::FieldPos("TACACE"), s.tacAce);
    }
    ReopenStockTemplate();
  }

  // CLIENTS holding 1000001 and 1000002, each with one stock.
  void OpenTwoClientsWithStocks() const {
    testing::OpenExchangeTables(folder(), {kThree[0], kThree[1]});
    GiveStocks("1000001", {{"SNA1", 100, 10, 5, 0}});
    GiveStocks("1000002", {{"HAK1", 200, 20, 0, 0}});
  }

  // Runs MakeFiles while `user` answers its boxes. Whether "Files made." showed.
  // A box the script left unanswered fails the test and is escaped, so that
  // the run still ends.
  bool RunMakeFiles(const std::function<void()>& user) const {
    std::atomic<bool> done = false, filesMade = false;
    {
      Driver driver([&] {
        user();
        auto waitingSince = std::chrono::steady_clock::now();
        for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
          if (popups::testing::ShowsText(" ", "Files made.")) filesMade = true;
          if (std::chrono::steady_clock::now() - waitingSince < rt::testing::kPatience) continue;
          ADD_FAILURE() << "a box was left unanswered";
          EscapeEveryBox();
          waitingSince = std::chrono::steady_clock::now();
        }
      });
      MakeFiles();
      done = true;
    }
    return filesMade;
  }

  void EscapeEveryBox() const {
    std::vector<QString> titles = {" ", "Choose Option", "Message Alert"};
    for (const char* fin : {"1234567", "1000001", "1000002", "1000003"})
      titles.push_back(QString::fromStdString("  File " + adt(fin)));
    for (const QString& title : titles) popups::testing::TypeIntoShown(title, {{Qt::Key_Escape}});
  }

  // The ACECC work area holds the template, open shared.
  void ExpectTemplateOpenShared() {
    ASSERT_NE(rt::Select(Value("ACECC")), 0);
    rt::DbSelectArea(Value("ACECC"));
    EXPECT_EQ(rt::LastRec(), 0) << "the empty template, not a client's table";
    EXPECT_TRUE(rt::DbUseArea(Value(true), {}, path("ACECC"), Value("Again"), Value(true)))
        << "a second shared open";
    rt::DbCloseArea();
  }

  // One client's file, made from its table, is the golden file byte for byte.
  void ExpectTheGoldenFile() {
    rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
    RunScenario([this] {
      testing::OpenExchangeTables(folder(), {{"1234567", "Northern, Catch \"Company\""}});
      GiveStocks("1234567", {{"TAR1", 300, 350, -40, 280}, {"SNA1", 1500, 200, 0, 1500}});
      EXPECT_TRUE(RunMakeFiles([this] {
        TypePassword("1234567", "secret  ");
        CloseViewer("1234567");
      }));
      EXPECT_GOLDEN(ReadAll(adt("1234567")), "client/A1234567.ADT");
      ExpectTemplateOpenShared();
      rt::DbCloseAll();
    });
  }
};

TEST_F(MakeFilesRun, OneClientsFileIsWrittenByteForByteInStockOrderAndShown) { ExpectTheGoldenFile(); }

TEST_F(MakeFilesRun, TheFileIsTheSameUnderADecimalComma) {
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  ExpectTheGoldenFile();
}

TEST_F(MakeFilesRun, AClientWhoseTableHoldsAStockTwiceGetsNoFileTheOthersDo) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), kThree);
    GiveStocks("1000001", {{"SNA1", 100, 10, 5, 0}});
    GiveStocks("1000002", {{"SNA1", 300, 30, 0, 0}, {"HAK1", 5, 0, 0, 0}, {"SNA1", 200, 20, 0, 0}});
    GiveStocks("1000003", {{"HAK1", 50, 5, 0, 0}});
    EXPECT_FALSE(RunMakeFiles([this] {
      ChooseAll();
      TypePassword("1000001", "one");
      CloseViewer("1000001");
      Answer("Message Alert", "FIN 1000002 holds stock SNA1 more than once: its file is not made.",
             {{Qt::Key_Return}});
      TypePassword("1000003", "three");
      CloseViewer("1000003");
    })) << "not every client has its file";
    EXPECT_TRUE(exists("A1000001.ADT"));
    EXPECT_FALSE(exists("A1000002.ADT"));
    EXPECT_TRUE(exists("A1000003.ADT"));
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

// The text below the first line of the shown message box titled `title`.
QString ShownMessageText(const QString& title) {
  return rt::gui::CallOnQt([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title)
        if (const auto* text = w->findChild<QPlainTextEdit*>()) return text->toPlainText();
    return QString();
  });
}

// Writes `text`, right-aligned in the 10 places of a figure field, over the
// figure the client's table holds as `figure`: what a damaged table, or
// another xBase program, leaves there.
void PatchFigure(const std::string& table, const std::string& figure, const std::string& text) {
  std::string bytes = ReadAll(table);
  const std::string stored = std::string(10 - figure.size(), ' ') + figure;
  const size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos) << figure;
  bytes.replace(at, stored.size(), std::string(10 - text.size(), ' ') + text);
  std::ofstream(table, std::ios::binary | std::ios::trunc) << bytes;
}

// A figure field whose bytes spell no number (stars, an exponent, "nan",
// "inf", trailing letters, NULs) in any of the four fields stops that
// client's file, the box naming each stock and field: its earlier file
// stays as it was, nothing of a new one is left; a blank field is 0 and the
// other clients get their files.
TEST_F(MakeFilesRun, AFigureFieldThatHoldsNoNumberStopsThatClientsFile) {
  rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), kThree);
    GiveStocks("1000001", {{"SNA1", 100, 10, 5, 0}});
    GiveStocks("1000002", {{"SNA1", 111111, 10, 0, 0}, {"HAK1", 5, 222222, 0, 0}, {"TAR1", 7, 0, 333333, 0},
                           {"BCO1", 9, 0, 0, 444444}, {"GUR1", 555555, 0, 0, 0}, {"ORH1", 1, 666666, 0, 0}});
    GiveStocks("1000003", {{"HAK1", 50, 777777, 0, 0}});
    const std::string damagedTable = path("A1000002.dbf");
    PatchFigure(damagedTable, "111111", "**********");
    PatchFigure(damagedTable, "222222", "1e999");
    PatchFigure(damagedTable, "333333", "nan");
    PatchFigure(damagedTable, "444444", "inf");
    PatchFigure(damagedTable, "555555", "12abc");
    PatchFigure(damagedTable, "666666", std::string(10, '\0'));
    PatchFigure(path("A1000003.dbf"), "777777", "");
    const std::string earlier = "the file made before\r\n";
    std::ofstream(path("A1000002.ADT"), std::ios::binary) << earlier;
    const auto filesOf = [this](const std::string& fin) {
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder()))
        if (entry.path().filename().string().starts_with("A" + fin)) names.insert(entry.path().filename().string());
      return names;
    };
    const std::set<std::string> before = filesOf("1000002");
    EXPECT_FALSE(RunMakeFiles([this] {
      ChooseAll();
      TypePassword("1000001", "one");
      CloseViewer("1000001");
      const QString title = "Message Alert";
      EXPECT_TRUE(AwaitShownText(title, "FIN 1000002 has figures that are not numbers: its file is not made."));
      popups::testing::SaveShot(title, VARNHOLT_BUILD_DIR "/damaged-figures.png");
      EXPECT_EQ(ShownMessageText(title).toStdString(),
                "Stock BCO1, field TACACE: \"inf\"\n"
                "Stock GUR1, field ACE: \"12abc\"\n"
                "Stock HAK1, field CATCH: \"1e999\"\n"
                "Stock ORH1, field CATCH: \"<00><00><00><00><00><00><00><00><00><00>\"\n"
                "Stock SNA1, field ACE: \"**********\"\n"
                "Stock TAR1, field CARRY: \"nan\"\n"
                "Enter them again in \"Enter ACE, Catch and Carry\", then make its file again.\n"
                "Its file A1000002.ADT made before stays as it was: do not send it.\n");
      TypeInto(title, {{Qt::Key_Return}});
      TypePassword("1000003", "three");
      CloseViewer("1000003");
    })) << "not every client has its file";
    EXPECT_EQ(ReadAll(adt("1000002")), earlier);
    std::set<std::string> marked = before;
    marked.insert("A1000002.ADT.not-to-send");
    EXPECT_EQ(filesOf("1000002"), marked) << "nothing of a new file is left; the earlier one is marked";
    const auto because = NotToSendBecause(adt("1000002"));
    ASSERT_TRUE(because.has_value()) << "eMail File(s) would send it without a question";
    EXPECT_EQ(because->front(), "Create File refused to make it again on 13/12/2008 at 14:05:33:");
    EXPECT_EQ(because->back(), "Its file A1000002.ADT made before stays as it was: do not send it.");
    EXPECT_FALSE(NotToSendBecause(adt("1000001"))) << "a file made is not marked";
    EXPECT_TRUE(KeyTextOf(adt("1000001")).starts_with("one|100|10|5|"));
    EXPECT_TRUE(KeyTextOf(adt("1000003")).starts_with("three|50|0|0|")) << "a blank figure is 0";
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

// A client refused for damaged figures with no file made before has none to
// disown: its box says nothing of an earlier file and no mark is written,
// which would have eMail File(s) ask about a file the next Create File makes.
TEST_F(MakeFilesRun, WithoutAnEarlierFileADamagedClientsBoxNamesNoneAndNothingIsMarked) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 111111, 10, 0, 0}});
    PatchFigure(path("A1234567.dbf"), "111111", std::string(10, '\0'));
    EXPECT_FALSE(RunMakeFiles([] {
      const QString title = "Message Alert";
      EXPECT_TRUE(AwaitShownText(title, "FIN 1234567 has figures that are not numbers: its file is not made."));
      EXPECT_TRUE(AwaitShownText(title, "Stock SNA1, field ACE: \"<00><00><00><00><00><00><00><00><00><00>\""));
      EXPECT_TRUE(
          AwaitShownText(title, "Enter them again in \"Enter ACE, Catch and Carry\", then make its file again."));
      EXPECT_FALSE(
          popups::testing::ShowsText(title, "Its file A1234567.ADT made before stays as it was: do not send it."))
          << "there is no earlier file";
      TypeInto(title, {{Qt::Key_Return}});
    }));
    EXPECT_FALSE(exists("A1234567.ADT"));
    EXPECT_FALSE(exists("A1234567.ADT.not-to-send"));
    rt::DbCloseAll();
  });
}

// Watches a file of the data folder named `name` reach the disk: renamed
// into place, then its folder synced. `beforeThen` runs at each change the
// engine makes until then.
class OnDiskWatch : public rt::os::DiskRecorder {
 public:
  explicit OnDiskWatch(const std::string& name, std::function<void()> beforeThen = [] {})
      : name_("/" + name), beforeThen_(std::move(beforeThen)) {
    rt::os::RecordDiskChanges(this);
  }
  ~OnDiskWatch() override { rt::os::RecordDiskChanges(nullptr); }
  OnDiskWatch(const OnDiskWatch&) = delete;
  OnDiskWatch& operator=(const OnDiskWatch&) = delete;

  void record(const rt::os::DiskChange& change) override {
    using Kind = rt::os::DiskChange::Kind;
    if (onDisk_) return;
    beforeThen_();
    if (change.kind == Kind::kRename && change.path.ends_with(name_))
      folder_ = change.path.substr(0, change.path.size() - name_.size());
    else if (change.kind == Kind::kSyncFolder && !folder_.empty() && change.path == folder_)
      onDisk_ = true;
  }
  bool onDisk() const { return onDisk_; }

 private:
  std::string name_;
  std::function<void()> beforeThen_;
  std::string folder_;  // where it was renamed into place
  std::atomic<bool> onDisk_ = false;
};

// Whatever keeps Create File from making a client's file again, its file
// made before is marked not to send, the mark on the disk before the box
// tells so, and eMail File(s) would ask with what the box said. Without an
// earlier file nothing is marked and the box names none. Each case on a
// fresh client: its table, files and backups made anew.
TEST_F(MakeFilesRun, WhateverKeepsAFileFromBeingMadeAgainItsEarlierFileIsMarkedNotToSend) {
  rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
  const std::string fin = "1234567", name = "A1234567.ADT";
  const std::vector<StockFigures> goodStocks = {{"SNA1", 1600, 200, 0, 1600}};
  int held = -1;  // a handle on the earlier file, as another copy's send holds it
  const struct {
    const char* what;
    std::function<void()> arrange;  // after the earlier file, if any, is written
    bool refusedWithoutEarlierFile;
    const char* password;  // typed at the question; none when it is not asked
    std::string told;  // the box's first line
  } refusals[] = {
      {"a stock twice", [&] { GiveStocks(fin, {{"SNA1", 1600, 0, 0, 0}, {"SNA1", 100, 0, 0, 0}}); }, true, nullptr,
       "FIN 1234567 holds stock SNA1 more than once: its file is not made."},
      {"a figure that is no number",
       [&] {
         GiveStocks(fin, {{"SNA1", 111111, 0, 0, 0}});
         PatchFigure(path("A1234567.dbf"), "111111", "**********");
       },
       true, nullptr, "FIN 1234567 has figures that are not numbers: its file is not made."},
      {"no stock table", [] {}, true, nullptr, "FIN 1234567 Stocks not setup yet - aborting."},
      {"ncd.txt cannot be written",
       [&] {
         GiveStocks(fin, goodStocks);
         std::filesystem::create_directories(path("ncd.txt/in-the-way"));
       },
       true, "pw", "Could not write ncd.txt (error 5)."},
      {"no password given", [&] { GiveStocks(fin, goodStocks); }, true, "", "Must enter a Password - Aborting"},
      {"every backup name taken",
       [&] {
         GiveStocks(fin, goodStocks);
         for (int n = 1; n <= 99; ++n) std::ofstream(path(BackupName(name, n))) << "backup";
       },
       false, "pw",
       "All backup names of A1234567.ADT (to A1234567.A99) are taken. Move or delete old backups and try again."},
      {"the earlier file held open",
       [&] {
         GiveStocks(fin, goodStocks);
         held = rt::FOpen(adt(fin));
       },
       false, "pw", "Could not keep A1234567.ADT as A1234567.A01 (error 32)."},
  };
  const std::string disowned = "Its file A1234567.ADT made before stays as it was: do not send it.";
  const std::string earlier = "the file made before: ACE 1500\r\n";
  RunScenario([&] {
    testing::OpenExchangeTables(folder(), {{fin, "Northern Catch Company"}});
    for (const auto& refusal : refusals) {
      for (const bool earlierFile : {true, false}) {
        if (!earlierFile && !refusal.refusedWithoutEarlierFile) continue;
        SCOPED_TRACE(std::string(refusal.what) + (earlierFile ? ", a file made before" : ", no file before"));
        std::filesystem::remove_all(path("ncd.txt"));
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
          if (entry.path().filename().string().starts_with("A" + fin)) std::filesystem::remove(entry.path());
        if (earlierFile) std::ofstream(adt(fin), std::ios::binary) << earlier;
        refusal.arrange();
        const OnDiskWatch mark(name + ".not-to-send");
        EXPECT_FALSE(RunMakeFiles([&] {
          if (refusal.password) TypePassword(fin, refusal.password);
          const QString title = "Message Alert";
          EXPECT_TRUE(AwaitShownText(title, QString::fromStdString(refusal.told)));
          if (earlierFile)
            popups::testing::SaveShot(
                title, VARNHOLT_BUILD_DIR "/not-made-again-" + QString(refusal.what).replace(' ', '-') + ".png");
          const QString disownedLine = QString::fromStdString(disowned);
          EXPECT_EQ(popups::testing::ShowsText(title, disownedLine) || ShownMessageText(title).contains(disownedLine),
                    earlierFile);
          EXPECT_EQ(mark.onDisk(), earlierFile) << "the mark is on the disk before the box tells of it";
          TypeInto(title, {{Qt::Key_Return}});
        }));
        if (held >= 0) rt::FClose(std::exchange(held, -1));
        const auto because = NotToSendBecause(adt(fin));
        if (!earlierFile) {
          EXPECT_FALSE(exists(name)) << "no file is made";
          EXPECT_FALSE(because.has_value()) << "nothing is marked";
          continue;
        }
        EXPECT_EQ(ReadAll(adt(fin)), earlier) << "the earlier file stays as it was";
        EXPECT_TRUE(because.has_value()) << "eMail File(s) would send it without a question";
        const std::vector<std::string> kept = because.value_or(std::vector<std::string>{"", ""});
        EXPECT_EQ(kept.front(), "Create File refused to make it again on 13/12/2008 at 14:05:33:");
        EXPECT_EQ(kept[1], refusal.told);
        EXPECT_EQ(kept.back(), disowned);
      }
    }
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

// A mark that cannot be written (a full disk) is told: the box still says
// not to send the earlier file, and that eMail File(s) was not told so.
TEST_F(MakeFilesRun, AMarkThatCannotBeWrittenIsToldSo) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 1600, 0, 0, 0}, {"SNA1", 100, 0, 0, 0}});
    std::ofstream(adt("1234567"), std::ios::binary) << "the file made before\r\n";
    rt::os::InjectIoFault(rt::os::IoFault::FullDisk, ".not-to-send");
    EXPECT_FALSE(RunMakeFiles([this] {
      const QString title = "Message Alert";
      EXPECT_TRUE(AwaitShownText(title, "FIN 1234567 holds stock SNA1 more than once: its file is not made."));
      EXPECT_EQ(ShownMessageText(title).toStdString(),
                "Leave one record per stock in \"Enter ACE, Catch and Carry\",\n"
                "then make its file again.\n"
                "Its file A1234567.ADT made before stays as it was: do not send it.\n"
                "eMail File(s) was not told so: Could not write " +
                    adt("1234567") + ".not-to-send (error 112).\n");
      TypeInto(title, {{Qt::Key_Return}});
    }));
    rt::os::ClearIoFaults();
    EXPECT_FALSE(exists("A1234567.ADT.not-to-send"));
    rt::DbCloseAll();
  });
}

// A symbolic link at the mark's name, to a file elsewhere or dangling, is
// never written through; it marks the earlier file all the same, so the box
// does not say eMail File(s) was not told, and the link's target is untouched.
TEST_F(MakeFilesRun, ALinkAtTheMarksNameMarksTheEarlierFileAndIsNeverWrittenThrough) {
  const std::string own = path("own.txt"), mark = adt("1234567") + ".not-to-send";
  RunScenario([&] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 1600, 0, 0, 0}, {"SNA1", 100, 0, 0, 0}});
    std::ofstream(adt("1234567"), std::ios::binary) << "the file made before\r\n";
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file elsewhere");
      std::filesystem::remove(own);
      if (!dangling) std::ofstream(own, std::ios::binary) << "another user's own\r\n";
      std::filesystem::remove(mark);
      std::filesystem::create_symlink(own, mark);
      EXPECT_FALSE(RunMakeFiles([&] {
        const QString title = "Message Alert";
        EXPECT_TRUE(AwaitShownText(title, "FIN 1234567 holds stock SNA1 more than once: its file is not made."));
        const QString disowned = "Its file A1234567.ADT made before stays as it was: do not send it.";
        EXPECT_TRUE(popups::testing::ShowsText(title, disowned) || ShownMessageText(title).contains(disowned));
        const QString notTold =
            QString::fromStdString("eMail File(s) was not told so: Could not write " + mark + " (error 681).");
        EXPECT_FALSE(popups::testing::ShowsText(title, notTold) || ShownMessageText(title).contains(notTold));
        TypeInto(title, {{Qt::Key_Return}});
      }));
      EXPECT_TRUE(std::filesystem::is_symlink(mark));
      if (dangling) EXPECT_FALSE(std::filesystem::exists(own));
      else EXPECT_EQ(ReadAll(own), "another user's own\r\n");
      EXPECT_TRUE(NotToSendBecause(adt("1234567")).has_value());
    }
    rt::DbCloseAll();
  });
}

// The lines of the shown box titled `title`, top to bottom: every text it
// shows but its buttons' captions.
std::vector<std::string> BoxLines(const QString& title) {
  return rt::gui::CallOnQt([&] {
    std::vector<std::pair<int, std::string>> texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowTitle() != title) continue;
      for (const QWidget* child : w->findChildren<QWidget*>()) {
        const QString text = child->property("text").toString().trimmed();
        if (child->isVisible() && !text.isEmpty() && !qobject_cast<const QAbstractButton*>(child))
          texts.emplace_back(child->mapTo(w, QPoint()).y(), text.toStdString());
      }
    }
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (const auto& [y, text] : texts) lines.push_back(text);
    return lines;
  });
}

// A symbolic link at ncd.txt (to a file elsewhere, or dangling), or a
// dangling one at the data file's name, is never written through: the box
// says the name is a link, in the words of the text files' box, after the
// earlier file's line where there is one; the link and its target stay.
TEST_F(MakeFilesRun, ALinkAtNcdTxtOrAtTheDataFilesNameIsToldAsALink) {
  const std::string own = path("own.txt");
  const auto refused = [](const std::string& name) {
    return "Could not write " + name + " (error 681). " + name +
           " is a symbolic link: the program writes no file through one.";
  };
  const struct {
    const char* what;
    std::string link;
    bool dangling, earlierFile;
    std::vector<std::string> told;
  } cases[] = {
      {"a link at ncd.txt to a file elsewhere", "ncd.txt", false, false, {refused("ncd.txt")}},
      {"a dangling link at ncd.txt", "ncd.txt", true, false, {refused("ncd.txt")}},
      {"a link at ncd.txt, a file made before", "ncd.txt", false, true,
       {refused("ncd.txt"), "Its file A1234567.ADT made before stays as it was: do not send it."}},
      {"a dangling link at the data file's name", "A1234567.ADT", true, false, {refused("A1234567.ADT")}},
  };
  RunScenario([&] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 1600, 200, 0, 1600}});
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      for (const char* name : {"ncd.txt", "A1234567.ADT", "A1234567.ADT.not-to-send", "own.txt"})
        std::filesystem::remove(path(name));
      if (c.earlierFile) std::ofstream(adt("1234567"), std::ios::binary) << "the file made before\r\n";
      if (!c.dangling) std::ofstream(own, std::ios::binary) << "another user's own\r\n";
      std::filesystem::create_symlink(own, path(c.link));
      EXPECT_FALSE(RunMakeFiles([&] {
        TypePassword("1234567", "pw");
        const QString title = "Message Alert";
        EXPECT_TRUE(AwaitShownText(title, QString::fromStdString(c.told.front())));
        popups::testing::SaveShot(title, VARNHOLT_BUILD_DIR "/link-told-" + QString(c.what).replace(' ', '-') + ".png");
        EXPECT_EQ(BoxLines(title), (std::vector<std::string>{c.told.begin(), c.told.end()}));
        TypeInto(title, {{Qt::Key_Return}});
      }));
      EXPECT_TRUE(std::filesystem::is_symlink(path(c.link)));
      if (c.dangling) EXPECT_FALSE(std::filesystem::exists(own));
      else EXPECT_EQ(ReadAll(own), "another user's own\r\n");
    }
    rt::DbCloseAll();
  });
}

// A data file that cannot be written (a full disk) is told so. The earlier
// file was kept as its backup first, so nothing stands under its name to
// mark, and eMail File(s) finds no file to send.
TEST_F(MakeFilesRun, ADataFileThatCannotBeWrittenLeavesTheEarlierOneAsItsBackup) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 1600, 200, 0, 1600}});
    const std::string earlier = "the file made before\r\n";
    std::ofstream(adt("1234567"), std::ios::binary) << earlier;
    rt::os::InjectIoFault(rt::os::IoFault::FullDisk, "A1234567.ADT");
    EXPECT_FALSE(RunMakeFiles([this] {
      TypePassword("1234567", "pw");
      const QString title = "Message Alert";
      EXPECT_TRUE(AwaitShownText(title, "Could not write A1234567.ADT (error 112)."));
      TypeInto(title, {{Qt::Key_Return}});
    }));
    rt::os::ClearIoFaults();
    EXPECT_EQ(ReadAll(path("A1234567.A01")), earlier);
    EXPECT_FALSE(exists("A1234567.ADT"));
    EXPECT_FALSE(exists("A1234567.ADT.not-to-send"));
    rt::DbCloseAll();
  });
}

// A file Create File makes again may be sent again: its mark goes, once the
// new file is on the disk.
TEST_F(MakeFilesRun, AFileMadeAgainIsNoLongerMarkedNotToSend) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {{"1234567", "Northern Catch Company"}});
    GiveStocks("1234567", {{"SNA1", 1500, 200, 0, 1500}});
    std::ofstream(adt("1234567"), std::ios::binary) << "the file made before\r\n";
    ASSERT_EQ(MarkNotToSend(adt("1234567"), {"do not send it"}), "");
    ASSERT_TRUE(NotToSendBecause(adt("1234567")).has_value());
    std::atomic<bool> markGoneEarly = false;
    const OnDiskWatch madeAgain("A1234567.ADT", [&] {
      if (!exists("A1234567.ADT.not-to-send")) markGoneEarly = true;
    });
    EXPECT_TRUE(RunMakeFiles([this] {
      TypePassword("1234567", "secret");
      CloseViewer("1234567");
    }));
    EXPECT_TRUE(madeAgain.onDisk());
    EXPECT_FALSE(markGoneEarly) << "the mark went before the file made again was on the disk";
    EXPECT_FALSE(NotToSendBecause(adt("1234567")).has_value());
    EXPECT_FALSE(exists("A1234567.ADT.not-to-send"));
    rt::DbCloseAll();
  });
}

// Two copies making the same client's file at once both take its mark
// away: the one that finds it gone already is not told it could not remove it.
TEST_F(MakeFilesRun, AMarkAnotherCopyRemovedFirstIsNotToldAsNotRemoved) {
  constexpr int kRounds = 50;
  const std::string file = adt("1234567");
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(MarkNotToSend(file, {"do not send it"}), "");
    std::atomic<int> ready = 0;
    std::string told[2];
    std::vector<std::thread> copies;
    for (std::string& clearing : told)
      copies.emplace_back([&] {
        for (++ready; ready < 2;) std::this_thread::yield();
        clearing = ClearNotToSend(file);
      });
    for (std::thread& copy : copies) copy.join();
    ASSERT_EQ(told[0], "") << "round " << round;
    ASSERT_EQ(told[1], "") << "round " << round;
    ASSERT_FALSE(NotToSendBecause(file).has_value());
  }
}

TEST_F(MakeFilesRun, ATableAnotherDbfProgramWroteIsReadInStockOrder) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {kThree[0]});
    ASSERT_TRUE(testing::WriteWithDbf(path("A1000001.dbf"),
                                      "STOCK C(10); ACE N(10,0); CATCH N(10,0); CARRY N(10,0); TACACE N(10,0); "
                                      "LUPD L; CREATEMOD C(6); LASTMOD C(6)",
                                      {"\"TAR1\", 300, 350, -40, 280, True, \"\", \"\"",
                                       "\"BCO2\", 7, 0, 0, 0, False, \"\", \"\"",
                                       "\"SNA1\", 1500, 200, 0, 1500, True, \"\", \"\""}));
    EXPECT_TRUE(RunMakeFiles([this] {
      TypePassword("1000001", "pw");
      CloseViewer("1000001");
    }));
    const std::string file = ReadAll(adt("1000001"));
    EXPECT_NE(file.find("\r\nDDET,ACECC,1,1,BCO2,7,0,0,0\r\nDDET,ACECC,1,2,SNA1,1500,200,0,1500\r\n"
                        "DDET,ACECC,1,3,TAR1,300,350,-40,280\r\nDFTR,ACECC,1,3,1807,550,-40,1780\r\n"),
              std::string::npos)
        << file;
    EXPECT_TRUE(KeyTextOf(adt("1000001")).starts_with("pw|1807|550|-40|"));
    rt::DbCloseAll();
  });
}

TEST_F(MakeFilesRun, AllClientsThenOneOnlyWhoseEarlierFileBecomesTheBackup) {
  RunScenario([this] {
    OpenTwoClientsWithStocks();
    EXPECT_TRUE(RunMakeFiles([this] {
      ChooseAll();
      TypePassword("1000001", "one");
      CloseViewer("1000001");
      TypePassword("1000002", "two");
      CloseViewer("1000002");
    }));
    EXPECT_TRUE(KeyTextOf(adt("1000001")).starts_with("one|100|10|5|"));
    EXPECT_TRUE(KeyTextOf(adt("1000002")).starts_with("two|200|20|0|"));
    const std::string first = ReadAll(adt("1000002"));

    EXPECT_TRUE(RunMakeFiles([this] {
      Answer("Choose Option", "What files to setup", {{Qt::Key_O}});
      Answer("Choose Option", "1000002: Beta", {{Qt::Key_Down}, {Qt::Key_Return}});
      TypePassword("1000002", "again");
      CloseViewer("1000002");
    }));
    EXPECT_EQ(ReadAll(path("A1000002.A01")), first);
    EXPECT_TRUE(KeyTextOf(adt("1000002")).starts_with("again|"));
    EXPECT_EQ(util::Redacted("typed: again"), "<redacted>") << "the password is kept out of the logs";
    EXPECT_FALSE(exists("A1000001.A01")) << "the other client's file was not made again";
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

TEST_F(MakeFilesRun, AClientsTableHeldElsewhereIsWaitedFor) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {kThree[0]});
    GiveStocks("1000001", {{"SNA1", 100, 10, 5, 0}});
    auto holder = std::make_unique<testing::Holder>(path("A1000001.dbf"), "excl");
    EXPECT_TRUE(RunMakeFiles([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      EXPECT_FALSE(popups::testing::IsShown(" ")) << "no password asked while the table is held";
      holder.reset();
      TypePassword("1000001", "pw");
      CloseViewer("1000001");
    }));
    EXPECT_TRUE(KeyTextOf(adt("1000001")).starts_with("pw|100|10|5|"));
    rt::DbCloseAll();
  });
}

TEST_F(MakeFilesRun, AClientWithoutAStockTableEndsTheRunThere) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), kThree);
    GiveStocks("1000001", {{"SNA1", 100, 10, 5, 0}});
    GiveStocks("1000003", {{"SNA1", 300, 30, 0, 0}});
    EXPECT_FALSE(RunMakeFiles([this] {
      ChooseAll();
      TypePassword("1000001", "one");
      CloseViewer("1000001");
      Answer("Message Alert", "FIN 1000002 Stocks not setup yet - aborting.", {{Qt::Key_Return}});
    }));
    EXPECT_TRUE(exists("A1000001.ADT"));
    EXPECT_FALSE(exists("A1000002.dbf")) << "no table is made for the client";
    EXPECT_FALSE(exists("A1000003.ADT")) << "the client after it is not handled";
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

TEST_F(MakeFilesRun, EscOrNoPasswordEndsTheRunWithoutAFile) {
  RunScenario([this] {
    OpenTwoClientsWithStocks();
    const auto noPassword = [](const QString& typed, Qt::Key key) {
      return [typed, key] {
        ChooseAll();
        EXPECT_TRUE(AwaitShownText(" ", "Enter the Password Supplied by Trelvik for 1000001"));
        if (!typed.isEmpty()) TypeTextInto(" ", typed);
        TypeInto(" ", {{key}});
        Answer("Message Alert", "Must enter a Password - Aborting", {{Qt::Key_Return}});
      };
    };
    struct Case {
      const char* what;
      std::function<void()> user;
    };
    const Case cases[] = {
        {"Esc at What files to setup", [] { Answer("Choose Option", "What files to setup", {{Qt::Key_Escape}}); }},
        {"Esc at Which One",
         [] {
           Answer("Choose Option", "What files to setup", {{Qt::Key_O}});
           Answer("Choose Option", "1000001: Alpha", {{Qt::Key_Escape}});
         }},
        {"Esc at the password", noPassword("typed", Qt::Key_Escape)},
        {"a blank password", noPassword("   ", Qt::Key_Return)},
        {"no password", noPassword("", Qt::Key_Return)},
    };
    for (const Case& c : cases) {
      EXPECT_FALSE(RunMakeFiles(c.user)) << c.what;
      EXPECT_FALSE(exists("A1000001.ADT")) << c.what;
      EXPECT_FALSE(exists("ncd.txt")) << c.what;
      ExpectTemplateOpenShared();
    }
    rt::DbCloseAll();
  });
}

TEST_F(MakeFilesRun, AFailedWriteEndsTheRunWithItsMessage) {
  RunScenario([this] {
    OpenTwoClientsWithStocks();
    std::filesystem::create_directories(path("ncd.txt/in-the-way"));
    EXPECT_FALSE(RunMakeFiles([] {
      ChooseAll();
      TypePassword("1000001", "one");
      Answer("Message Alert", "Could not write ncd.txt (error 5).", {{Qt::Key_Return}});
    }));
    EXPECT_FALSE(exists("A1000001.ADT"));
    EXPECT_FALSE(exists("A1000002.ADT")) << "the next client's password was not asked";
    ExpectTemplateOpenShared();
    rt::DbCloseAll();
  });
}

}  // namespace
}  // namespace client
