// Closing the main window on a real X desktop ends the program through its
// normal end whatever its threads are doing (how soon, bench_close measures
// beside plain Qt): during an import's rows (it stops between two), at an
// import's file dialog (its own box too) or box, at a
// failed write's question, at a record window's box, list or table view, at the stock window's list of
// clients, at a dialog of the main window's thread and its boxes, or while
// the main window's thread waits for the desktop's mail program; so does the
// desktop's end request (SIGTERM). The close comes as a user's does: the
// window manager's close (its close box, the taskbar's close:
// WM_DELETE_WINDOW from openbox) or Alt+F4. Changes typed into a record
// window are never dropped without the close's question, which a second
// close only brings forward.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/userroad.h"
#include "tests/client/lfracewriter.h"
// Last: it brings in Xlib, whose macros would break the headers above.
#include "tests/app/windowmanagerclose.h"

namespace {

using namespace userroad;

constexpr Spot kEmailFiles{140, 165};  // "eMail File(s) to Trelvik"
constexpr char kHandedOver[] = "Files were given to your email client to send.";

// How the user closes the main window.
struct Closing {
  const char* name;
  std::function<bool(XSession&, const std::string& main)> close;
};
const Closing kWindowManagersClose{"the window manager's close", [](XSession& x, const std::string& main) {
                                     return CloseThroughTheWindowManager(x.display(), main);
                                   }};
const Closing kAltF4{"Alt+F4", [](XSession& x, const std::string& main) {
                       return x.activate(main) && x.keys({"alt+F4"});
                     }};
// The desktop's end request: the quit, which asks nothing.
const Closing kEndRequest{"SIGTERM", [](XSession& x, const std::string&) { return x.signal(SIGTERM); }};

class MainWindowClose : public UserRoad {
 protected:
  // The reference table and clients `fins`.
  void writeTables(const std::vector<std::string>& fins) {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    std::vector<std::string> rows;
    for (const std::string& fin : fins) rows.push_back("\"" + fin + "\", \"Client " + fin + "\"");
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)", rows));
  }
  // Closes the main window with `closing` and expects the program's normal end.
  void closeAndExpectTheEnd(const Closing& closing) {
    ASSERT_TRUE(closing.close(*x_, main_)) << closing.name << " could not be given";
    const int code = x_->awaitExit(rt::testing::kPatience);
    EXPECT_NE(code, -1) << "the program did not end after " << closing.name;
    if (code == -1) {
      x_->screenshot(picture("running"));
      x_->signal(SIGKILL);
      x_->awaitExit(rt::testing::kPatience);
      return;
    }
    expectTheNormalEnd(code, closing.name);
  }
  // The File menu's item of `letter`: the menu waited for before its item.
  void chooseFromTheFileMenu(const char* letter) {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+f"}));
    ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
        << "the File menu did not open";
    ASSERT_TRUE(x_->keys({letter}));
  }
  // Starts the program with client 1234567, whose data file is there to
  // mail, and a stand-in of the mail program that notes its id in "started"
  // and runs on.
  void startWithAClientToMail() {
    ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
    std::ofstream(path("A1234567.ADT")) << "data";
    ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(),
                          MailThroughStandIn(folder_, "echo $$ > " + path("started") + "\nexec sleep 600",
                                             "helper_wait = 300\n")));
    main_ = x_->awaitWindow(kMainWindow);
    ASSERT_NE(main_, "") << "the main window did not appear";
  }
  // File, "Get Data from Vorn. System".
  void getDataFromVorn() { chooseFromTheFileMenu("g"); }
  // Starts the program with a Vorn folder whose LFRACE.DBF has a row for
  // 1234567 and takes the Vorn import past its folder question (Return: the
  // folder the settings name); `next` receives the import's next box.
  void vornImportToItsNextBox(std::string& next) {
    fs::create_directories(folder_ / "vorn");
    ASSERT_NO_FATAL_FAILURE(
        client::testing::WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|120|T"}));
    const fs::path settings = folder_ / "config" / "varnholt";
    fs::create_directories(settings);
    std::ofstream(settings / "varnholt.conf") << "vorn_folder = " << path("vorn") << "\n";
    ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), {"XDG_CONFIG_HOME=" + (folder_ / "config").string()}));
    main_ = x_->awaitWindow(kMainWindow);
    ASSERT_NE(main_, "") << "the main window did not appear";
    ASSERT_NO_FATAL_FAILURE(getDataFromVorn());
    const std::string folderBox = awaitBox();  // "Enter Path to Vorn Folder"
    ASSERT_NE(folderBox, "") << "the import's first box did not show";
    ASSERT_TRUE(x_->awaitActive(folderBox));
    ASSERT_TRUE(x_->keys({"Return"}));  // c:\vorn\, the folder the settings name
    next = awaitBox(folderBox);
  }
  // A window of the program besides the main window and `shownBefore` (a
  // box without a title of its own), waited for; "" when none came.
  std::string awaitBox(const std::string& shownBefore = "") {
    std::string box;
    rt::testing::AwaitTrue([&] {
      for (const std::string& id : x_->windows(""))
        if (id != main_ && id != shownBefore) box = id;
      return !box.empty();
    });
    return box;
  }
  std::string main_;
};

TEST_F(MainWindowClose, AtTheVornImportsFirstBoxTheProgramEndsWithItsTablesClosedAndCanStartAgain) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
  main_ = start();
  ASSERT_NE(main_, "");
  ASSERT_NO_FATAL_FAILURE(getDataFromVorn());
  const std::string box = awaitBox();  // "Enter Path to Vorn Folder"
  ASSERT_NE(box, "") << "the import's first box did not show";
  EXPECT_NE(x_->screenshot(picture("box")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose));
  // The single-instance rule finds no window of the ended copy: a new one starts.
  main_ = start();
  ASSERT_NE(main_, "") << "a new copy did not start";
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
}

// The client's table holds figures: the import asks whether to keep them.
TEST_F(MainWindowClose, AtAnImportsQuestionAboutExistingDataTheProgramEndsWithItsTablesClosed) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
  ASSERT_TRUE(client::testing::WriteWithDbf(path("A1234567.dbf"),
                                            "STOCK C(10); ACE N(10,0); CATCH N(10,0); CARRY N(10,0); "
                                            "TACACE N(10,0); LUPD L; CREATEMOD C(6); LASTMOD C(6)",
                                            {"\"SNA1\", 100, 40, 0, 100, False, \"\", \"\""}));
  std::string question;
  ASSERT_NO_FATAL_FAILURE(vornImportToItsNextBox(question));  // "Existing data in file"
  ASSERT_NE(question, "") << "\"Existing data in file\" did not show";
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose));
  // Unanswered, the question keeps the client's figures, as its Esc does.
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\""), "SNA1\n") << "the client's figures were erased";
}

// The import's notes file cannot be written (a folder of its name): the
// write's question, cancelled by the close, is the write's abort, so that the
// program ends through its own end, not asked again for ever.
TEST_F(MainWindowClose, AtTheQuestionOfANotesFileThatCannotBeWrittenTheProgramEndsThroughItsEnd) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
  fs::create_directories(folder_ / "UpdNotes.TXT");
  std::string question;
  ASSERT_NO_FATAL_FAILURE(vornImportToItsNextBox(question));  // "Error 5 opening ...UpdNotes.TXT"
  ASSERT_NE(question, "") << "the failed write's question did not show";
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose));
}

TEST_F(MainWindowClose, AtTheStockWindowsListOfClientsTheProgramEndsWithItsTablesClosed) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567", "7654321"}));
  main_ = start();
  ASSERT_NE(main_, "");
  ASSERT_TRUE(x_->click(main_, kEnterFigures.x, kEnterFigures.y));
  const std::string list = x_->awaitWindow("Select FIN");
  ASSERT_NE(list, "") << "the list of clients did not show";
  EXPECT_NE(x_->screenshot(picture("list")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose));
}

// Closed while its thread waits in its main loop, the main window runs the
// program's end there, which asks about a record window's changes not saved.
TEST_F(MainWindowClose, WithTheProgramIdleTheCloseAsksAboutChangesNotSavedAndSavesThem) {
  ASSERT_NO_FATAL_FAILURE(writeTables({}));
  main_ = start();
  ASSERT_NE(main_, "");
  const std::string clients = open(main_, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  const std::string question = awaitBox(clients);  // "Changes in Client Data Edit are not saved yet."
  ASSERT_NE(question, "") << "the close did not ask about the changes";
  ASSERT_TRUE(x_->awaitActive(question));
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_TRUE(x_->keys({"Return"}));  // "Save"
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "7654321\n"), "7654321\n");
}

// The main window's thread waits for the desktop's mail program, which runs
// on for ten minutes: the close ends the wait long before, the mail log gets
// the line an end request gives it, and the mail program goes on by itself.
TEST_F(MainWindowClose, WhileTheMailProgramRunsTheProgramEndsAtOnceAndTheMailLogHasItsLine) {
  for (const Closing& closing : {kWindowManagersClose, kAltF4}) {
    SCOPED_TRACE(closing.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_NO_FATAL_FAILURE(startWithAClientToMail());
    ASSERT_TRUE(x_->click(main_, kEmailFiles.x, kEmailFiles.y));
    ASSERT_TRUE(rt::testing::AwaitTrue([this] { return fs::exists(path("started")); }))
        << "the mail program's stand-in did not start";
    ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(closing));
    std::ifstream log(path("MAPILog.txt"));
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(log), {}).find(kHandedOver), std::string::npos)
        << "the mail log has no line of the send";
    std::ifstream started(path("started"));
    pid_t helper = 0;
    ASSERT_TRUE(started >> helper);
    EXPECT_EQ(kill(helper, SIGTERM), 0) << "the mail program did not outlive the program";
  }
}

// A place where a thread of the program waits, reached from the main window.
class ClosingAt;
struct Place {
  const char* name;
  std::vector<std::string> clients;  // the FINs in CLIENTS.dbf
  void (ClosingAt::*reach)();        // from the main window, the place shown
};

class ClosingAt : public MainWindowClose, public ::testing::WithParamInterface<Place> {
 public:
  // File, "Get Data from FishServe .csv": the import's file dialog.
  void reachTheImportsFileDialog() {
    ASSERT_NO_FATAL_FAILURE(openTheFileMenu());
    ASSERT_TRUE(x_->keys({"f"}));
    ASSERT_NE(x_->awaitWindow("Select CSV File from FishServe"), "") << "the file dialog did not show";
  }
  // The file dialog's own box: a name typed that is not there.
  void reachTheFileDialogsOwnBox() {
    ASSERT_NO_FATAL_FAILURE(reachTheImportsFileDialog());
    const std::string dialog = x_->awaitWindow("Select CSV File from FishServe");
    ASSERT_TRUE(x_->awaitActive(dialog));
    ASSERT_TRUE(x_->type("nosuchfile.csv"));
    ASSERT_TRUE(x_->keys({"Return"}));
    ASSERT_NE(awaitBox(dialog), "") << "the dialog's \"File not found\" box did not show";
  }
  // The client window's question whether to delete its client, in the
  // window's thread.
  void reachARecordWindowsBox() {
    const std::string clients = open(main_, kSetupFin, kClientWindow);
    ASSERT_TRUE(x_->keys({"d"}));
    ASSERT_NE(awaitBox(clients), "") << "the record window's box did not show";
  }
  // The stock window adding a record: the empty Stock field's list of stocks.
  void reachTheStockPickList() {
    open(main_, kEnterFigures, kStockWindow);
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
        << "the list of stocks did not show";
  }
  // The stock window's Table View, in the window's thread.
  void reachTheTableView() {
    open(main_, kEnterFigures, kStockWindow);
    ASSERT_TRUE(x_->keys({"t"}));
    ASSERT_NE(x_->awaitWindow("Table View - Stock"), "") << "the table view did not show";
  }
  // Help, About: a dialog of the main window's thread.
  void reachTheAboutBox() {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+h"}));
    ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
        << "the Help menu did not open";
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_NE(x_->awaitWindow("About Kestrine Interface"), "") << "the About box did not show";
  }
  // Reports, the first: the report dialog of the main window's thread.
  void reachTheReportDialog() {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+r", "Return"}));
    const std::string dialog = x_->awaitWindow(kReportDialog);
    ASSERT_NE(dialog, "") << "the report dialog did not show";
    ASSERT_TRUE(x_->awaitActive(dialog));
  }
  // The report dialog's printer box.
  void reachTheReportsPrinterBox() {
    ASSERT_NO_FATAL_FAILURE(reachTheReportDialog());
    ASSERT_TRUE(x_->keys({"c"}));
    ASSERT_NE(x_->awaitWindow("Printers"), "") << "the printer box did not show";
  }
  // The report's preview, in the report's thread.
  void reachTheReportsPreview() {
    ASSERT_NO_FATAL_FAILURE(reachTheReportDialog());
    ASSERT_TRUE(x_->keys({"p"}));
    ASSERT_NE(x_->awaitWindow("Preview for"), "") << "the preview did not show";
  }

 protected:
  static constexpr char kReportDialog[] = "Trelvik Report:  ACE / Catch / Carry";

  void openTheFileMenu() {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+f"}));
    ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
        << "the File menu did not open";
  }
};

std::string PlaceName(const ::testing::TestParamInfo<Place>& info) { return info.param.name; }
void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// The close and the end request both run the program's normal end, and a
// new start opens the tables again.
TEST_P(ClosingAt, TheCloseAndTheEndRequestEndTheProgramThroughItsNormalEnd) {
  const Place& place = GetParam();
  for (const Closing* endingAt : {&kWindowManagersClose, &kEndRequest}) {
    const Closing& ending = *endingAt;
    SCOPED_TRACE(ending.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_NO_FATAL_FAILURE(writeTables(place.clients));
    main_ = start();
    ASSERT_NE(main_, "");
    ASSERT_NO_FATAL_FAILURE((this->*place.reach)());
    EXPECT_NE(x_->screenshot(picture(&ending == &kEndRequest ? "sigterm" : "close")), "");
    ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(ending));
    main_ = start();
    ASSERT_NE(main_, "") << "a new copy did not start";
    ASSERT_TRUE(x_->signal(SIGTERM));
    EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfWait, ClosingAt,
    ::testing::Values(Place{"ImportsFileDialog", {"1234567"}, &ClosingAt::reachTheImportsFileDialog},
                      Place{"FileDialogsOwnBox", {"1234567"}, &ClosingAt::reachTheFileDialogsOwnBox},
                      Place{"RecordWindowsBox", {"1234567"}, &ClosingAt::reachARecordWindowsBox},
                      Place{"StockPickList", {"1234567"}, &ClosingAt::reachTheStockPickList},
                      Place{"TableView", {"1234567"}, &ClosingAt::reachTheTableView},
                      Place{"AboutBox", {}, &ClosingAt::reachTheAboutBox},
                      Place{"ReportDialog", {"1234567"}, &ClosingAt::reachTheReportDialog},
                      Place{"ReportsPrinterBox", {"1234567"}, &ClosingAt::reachTheReportsPrinterBox},
                      Place{"ReportsPreview", {"1234567"}, &ClosingAt::reachTheReportsPreview}),
    PlaceName);

// A client typed into the client window and not saved: the close asks about
// it whether it comes twice (a double click on the close box: the second
// only brings the question forward), at a box of the main window's thread
// (the Vorn import's first, which it ends), at the client window's own box
// (a FIN too short, which it ends) or while the main window's thread waits
// for the mail program to start (a stand-in that runs on: the wait ends);
// the client is kept after "Save" and dropped only after "Cancel the changes".
enum class Where { kClosedTwice, kAtTheImportsBox, kAtTheRecordWindowsBox, kWhileTheMailProgramStarts };
struct UnsavedCase {
  const char* name;
  Where where;
  std::string typed;                // the FIN typed
  std::vector<std::string> answer;  // keys given to the question
  std::string kept;                 // CLIENTS.dbf's FINs after the end
};

class UnsavedClient : public MainWindowClose, public ::testing::WithParamInterface<UnsavedCase> {
 protected:
  // The window the close comes at, besides the main window and `clients`.
  std::string reach(Where where, const std::string& clients) {
    switch (where) {
      case Where::kClosedTwice:
        return clients;
      case Where::kAtTheImportsBox:
        getDataFromVorn();
        return awaitBox(clients);  // "Enter Path to Vorn Folder"
      case Where::kAtTheRecordWindowsBox:
        EXPECT_TRUE(x_->keys({"Tab"}));
        return awaitBox(clients);  // "A FIN is 7 digits."
      case Where::kWhileTheMailProgramStarts:
        chooseFromTheFileMenu("p");  // "Prepare email to send File(s) to Trelvik"
        EXPECT_TRUE(rt::testing::AwaitTrue([this] { return fs::exists(path("started")); }))
            << "the mail program's stand-in did not start";
        return clients;
    }
    return "";
  }
  // The program started, for the mail program's start with a client to mail.
  void startFor(Where where) {
    if (where == Where::kWhileTheMailProgramStarts) return startWithAClientToMail();
    ASSERT_NO_FATAL_FAILURE(writeTables({}));
    main_ = start();
  }
  // Ends the mail program's stand-in, which the program leaves running.
  void endTheMailProgram() {
    pid_t helper = 0;
    if (std::ifstream(path("started")) >> helper) kill(helper, SIGTERM);
  }
};

TEST_P(UnsavedClient, TheCloseAsksAboutItAndDoesWhatTheAnswerSays) {
  const UnsavedCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startFor(c.where));
  ASSERT_NE(main_, "");
  const std::string clients = open(main_, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type(c.typed));
  const std::string before = reach(c.where, clients);
  ASSERT_NE(before, "") << "the box did not show";
  EXPECT_NE(x_->screenshot(picture("before")), "");
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  if (c.where == Where::kClosedTwice) {
    ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  }
  std::string question;
  ASSERT_TRUE(rt::testing::AwaitTrue([&] {
    for (const std::string& id : x_->windows(""))
      if (id != main_ && id != clients && id != before) question = id;
    return !question.empty() || x_->awaitExit(std::chrono::milliseconds(0)) != -1;
  })) << "neither a question nor the end came";
  ASSERT_NE(question, "") << "the program ended without asking about the typed client";
  if (before != clients) {
    EXPECT_TRUE(rt::testing::AwaitTrue([&] {
      const std::vector<std::string> shown = x_->windows("");
      return std::find(shown.begin(), shown.end(), before) == shown.end();
    })) << "the box the close came at stayed with the question";
  }
  ASSERT_TRUE(x_->awaitActive(question));
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_TRUE(x_->keys(c.answer));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(ReadWithDbfread(path("CLIENTS.dbf"), "\"F_FIN\""), c.kept);
  endTheMailProgram();
}

// The Vorn import of a client's many stocks, started with a client typed
// into the client window and not saved, and waited for until the client's
// table has taken some thousands of them.
class ImportClosed : public MainWindowClose {
 protected:
  static constexpr int kStocks = 200000;
  // The client window's id.
  std::string startTheImportWithATypedClient() {
    writeTables({"1234567"});
    fs::create_directories(folder_ / "vorn");
    std::vector<client::testing::RawLfraceRow> rows;
    for (int stock = 1; stock <= kStocks; ++stock) rows.push_back({"1234567", "SNA", std::to_string(stock), "A", "60"});
    client::testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {.baseAreaWidth = 6}, rows);
    const fs::path settings = folder_ / "config" / "varnholt";
    fs::create_directories(settings);
    std::ofstream(settings / "varnholt.conf") << "vorn_folder = " << path("vorn") << "\n";
    EXPECT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), {"XDG_CONFIG_HOME=" + (folder_ / "config").string()}));
    main_ = x_->awaitWindow(kMainWindow);
    if (main_.empty()) return "";
    const std::string clients = open(main_, kSetupFin, kClientWindow);
    EXPECT_TRUE(x_->keys({"a"}));
    EXPECT_TRUE(x_->type("7654321"));
    getDataFromVorn();
    const std::string folderBox = awaitBox(clients);  // "Enter Path to Vorn Folder"
    EXPECT_TRUE(!folderBox.empty() && x_->awaitActive(folderBox));
    EXPECT_TRUE(x_->keys({"Return"}));
    EXPECT_TRUE(rt::testing::AwaitTrue([&] {
      std::error_code error;
      return fs::file_size(table(), error) > 5000 * 40 && !error;
    })) << "the import did not write the client's stocks";
    return clients;
  }
  std::string table() const { return path("A1234567.dbf"); }
  // The import stopped between two stocks: the client's table holds whole
  // the records its header counts and nothing past them, and the notes say
  // which stock it stopped before.
  void expectStoppedWhole() {
    const long counted = client::testing::HeaderRecordCount(table());
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, kStocks) << "the import did not stop";
    std::ifstream bytes(table(), std::ios::binary);
    unsigned char header[12] = {};
    bytes.read(reinterpret_cast<char*>(header), sizeof header);
    const long headerLength = header[8] | header[9] << 8, recordLength = header[10] | header[11] << 8;
    const auto length = static_cast<long>(fs::file_size(table()));
    EXPECT_LE(length - (headerLength + counted * recordLength), 1) << "records lie past the count";
    std::ifstream notesFile(path("UpdNotes.TXT"), std::ios::binary);
    const std::string notes((std::istreambuf_iterator<char>(notesFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(notes.find("The import stopped: the program was asked to end.\r\nNot imported: FIN 1234567, stock SNA" +
                         std::to_string(counted + 1) + " ("),
              std::string::npos)
        << notes;
  }
  // A window of the program besides the main window, `shown` and the
  // "Finishing" window (the close waiting for the import to wind down, on a
  // busy machine), waited for; "" when none came or the program ended.
  std::string aWindowBesides(const std::vector<std::string>& shown) {
    std::string found;
    rt::testing::AwaitTrue([&] {
      for (const std::string& id : x_->windows(""))
        if (id != main_ && std::find(shown.begin(), shown.end(), id) == shown.end() &&
            x_->title(id).value_or(kFinishing) != kFinishing)
          found = id;
      return !found.empty() || x_->awaitExit(std::chrono::milliseconds(0)) != -1;
    });
    return found;
  }
  static constexpr char kFinishing[] = "Finishing";
};

// Closed during the rows, the import stops between two stocks and the close
// asks about the typed client as at rest. The user stays in the program: the
// box then says where the import stopped and what it did not import. A
// second close, answered "Save", ends the program with the client stored.
TEST_F(ImportClosed, DuringItsRowsTheImportStopsBetweenTwoRowsAndTheCloseStillAsksAboutTypedChanges) {
  const std::string clients = startTheImportWithATypedClient();
  ASSERT_NE(clients, "");
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  const std::string question = aWindowBesides({clients});
  ASSERT_NE(question, "") << "the program ended without asking about the typed client";
  ASSERT_TRUE(x_->awaitActive(question));
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_TRUE(x_->keys({"Down", "Down", "Return"}));  // "Stay in the program"
  const std::string told = aWindowBesides({clients, question});
  ASSERT_NE(told, "") << "nothing told where the import stopped";
  ASSERT_TRUE(x_->awaitActive(told));
  EXPECT_NE(x_->screenshot(picture("stopped")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  expectStoppedWhole();

  // Told, the import starts the stock window again in a thread of its own:
  // the second close comes once it is there, so that the window new after
  // the close is the question, not the stock window come late.
  const std::string stocks = x_->awaitWindow(kStockWindow);
  ASSERT_NE(stocks, "") << "the stock window did not start again after the import";
  ASSERT_TRUE(x_->awaitActive(stocks));
  const std::vector<std::string> shownNow = x_->windows("");
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  const std::string again = aWindowBesides(shownNow);
  ASSERT_NE(again, "") << "the second close did not ask about the typed client";
  ASSERT_TRUE(x_->awaitActive(again));
  ASSERT_TRUE(x_->keys({"Return"}));  // "Save"
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(ReadWithDbfread(path("CLIENTS.dbf"), "\"F_FIN\""), "1234567\n7654321\n");
}

// The desktop's end request during the rows: the import stops between two
// stocks, whole, and the program ends through its normal end.
TEST_F(ImportClosed, TheEndRequestDuringItsRowsStopsTheImportBetweenTwoRowsAndEndsTheProgram) {
  ASSERT_NE(startTheImportWithATypedClient(), "");
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  expectStoppedWhole();
}

std::string UnsavedCaseName(const ::testing::TestParamInfo<UnsavedCase>& info) { return info.param.name; }
void PrintTo(const UnsavedCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    ClosedTwiceOrAtABox, UnsavedClient,
    ::testing::Values(UnsavedCase{"ClosedTwiceSaved", Where::kClosedTwice, "7654321", {"Return"}, "7654321\n"},
                      UnsavedCase{"ClosedTwiceDropped", Where::kClosedTwice, "7654321", {"Down", "Return"}, ""},
                      UnsavedCase{"AtTheImportsBoxSaved", Where::kAtTheImportsBox, "7654321", {"Return"}, "7654321\n"},
                      UnsavedCase{"AtTheImportsBoxDropped", Where::kAtTheImportsBox, "7654321", {"Down", "Return"}, ""},
                      UnsavedCase{"AtTheRecordWindowsBoxDropped", Where::kAtTheRecordWindowsBox, "12",
                                  {"Down", "Return"}, ""},
                      UnsavedCase{"WhileTheMailProgramStartsSaved", Where::kWhileTheMailProgramStarts, "7654321",
                                  {"Return"}, "1234567\n7654321\n"}),
    UnsavedCaseName);

}  // namespace
