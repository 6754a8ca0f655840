#include "client/acereport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "client/clienttable.h"
#include "client/fieldpositions.h"
#include "client/reportruns.h"
#include "library/controls/decorationstatics.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/resay.h"
#include "library/controls/textstatics.h"
#include "library/data/sharedtables.h"
#include "library/data/userlog.h"
#include "library/popups/printerchoice.h"
#include "library/popups/printerlists.h"
#include "library/print/kpcprv3.h"
#include "library/util/columnfigure.h"
#include "library/util/csvexport.h"
#include "library/util/keptnews.h"
#include "library/util/numbers.h"
#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "library/window/createorend.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr int kEsc = 27;
constexpr int kAlt = 327680;
constexpr double kFirstStockRow = 9.3;
// The dialog's own event: its report thread posts it as the run ends, however
// it ends.
constexpr int kReportEnded = rt::gui::event::kUser + 0x3109;

// Shows `text` on a message static, when there is one. Captions change
// safely from any thread.
void Say(const rt::Value& oMsg, const std::string& text) {
  if (auto label = oMsg.as<rt::GuiStatic>()) label->setCaption(rt::Value(text));
}

// A message static that shows a run's progress at most every
// kProgressEvery: each caption is a call in the Qt thread, and one a row
// would hold it (the close's window, every paint) behind a long report.
class ProgressLine {
 public:
  explicit ProgressLine(rt::Value label) : label_(std::move(label)) {}
  void say(std::string text) {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ < kProgressEvery) {
      pending_ = std::move(text);
      return;
    }
    Say(label_, text);
    shown_ = now;
    pending_.clear();
  }
  // Shows the last text not shown yet.
  void flush() {
    if (!pending_.empty()) Say(label_, pending_);
    pending_.clear();
  }

 private:
  static constexpr std::chrono::milliseconds kProgressEvery{100};
  rt::Value label_;
  std::string pending_;
  std::chrono::steady_clock::time_point shown_{};
};

std::string NoField(const std::string& table, const std::string& field) {
  return table + " has no field " + field;
}

// Opens `table` as NetUse does; false, with `unread` naming its file when the
// program's end refused the wait for it (another copy, or another window of
// this one, held it).
bool OpenOrName(const std::string& table, const rt::Value& lExcl, const char* alias, std::string& unread) {
  if (NetUse(table, lExcl, rt::Value(alias))) return true;
  if (rt::QuitPending()) unread = table + ".dbf";
  return false;
}

// The clients of CLIENTS in record order, without their stocks; the reason
// when the table lacks a field the report prints. A run its dialog left
// stops between two records.
std::optional<std::string> ReadClients(std::vector<ReportClient>& clients, unsigned run, std::string& unread) {
  if (!OpenOrName("CLIENTS", rt::Value(false), "Clients", unread)) return std::nullopt;
  int fin = 0, name = 0;
  const std::optional<std::string> missing = client::FindFields({{"F_FIN", &fin}, {"LEGALNAME", &name}});
  for (rt::DbGoTop(); !missing && !rt::Eof() && !client::ReportRunLeft(run); rt::DbSkip()) {
    const std::string f = rt::FieldGet(fin).textOr("");
    clients.push_back({f, f + ": " + rt::Trim(rt::FieldGet(name).textOr("").substr(0, 25)), {}});
  }
  rt::DbCloseArea();
  if (missing) return NoField("CLIENTS.DBF", *missing);
  return std::nullopt;
}

// The client's stocks in STOCK order; none when the client has no table yet
// (the empty template stands in). The table is the client's alone while it
// is read: a window or an import that holds it is waited for. The reason
// when the table lacks a field the report prints. A run its dialog left
// stops between two records.
std::optional<std::string> ReadStocks(ReportClient& client, unsigned run, std::string& unread) {
  const std::optional<std::string> table = client::ClientTableName(client.fin);
  if (!table || !rt::File(*table + ".dbf")) return std::nullopt;
  if (!OpenOrName(*table, rt::Value("Excl"), "ACECC", unread)) return std::nullopt;
  int stock = 0, ace = 0, catchPos = 0, carry = 0;
  const std::optional<std::string> missing =
      client::FindFields({{"STOCK", &stock}, {"ACE", &ace}, {"CATCH", &catchPos}, {"CARRY", &carry}});
  for (rt::DbGoTop(); !missing && !rt::Eof() && !client::ReportRunLeft(run); rt::DbSkip()) {
    client.stocks.push_back(
        {rt::FieldGet(stock).textOr(""), rt::FieldGet(ace), rt::FieldGet(catchPos), rt::FieldGet(carry)});
  }
  rt::DbCloseArea();
  if (missing) return NoField(*table + ".DBF", *missing);
  std::stable_sort(client.stocks.begin(), client.stocks.end(),
                   [](const ReportStock& a, const ReportStock& b) { return a.stock < b.stock; });
  return std::nullopt;
}

// Every client's page group; the reason when a table lacks a field;
// `unread` names a table whose wait the program's end refused. A run its
// dialog left reads no further: what it read is of no use.
std::optional<std::string> ReadReport(std::vector<ReportClient>& clients, unsigned run, std::string& unread) {
  if (auto missing = ReadClients(clients, run, unread)) return missing;
  for (ReportClient& client : clients) {
    if (client::ReportRunLeft(run)) break;
    if (auto missing = ReadStocks(client, run, unread)) return missing;
  }
  return std::nullopt;
}

// Tells the dialog that started the run that it is over, on every way out of
// the report (an error that breaks out of it included).
class RunEndNotice {
 public:
  explicit RunEndNotice(rt::Value dialog) : dialog_(std::move(dialog)) {}
  ~RunEndNotice() {
    if (!dialog_.isNil()) rt::PostAppEvent(kReportEnded, {}, {}, dialog_);
  }
  RunEndNotice(const RunEndNotice&) = delete;
  RunEndNotice& operator=(const RunEndNotice&) = delete;

 private:
  rt::Value dialog_;
};

// The PrLn column for `text` at `column` that keeps it inside the printable
// area: `column` where the text fits there, else the one from which it ends
// on the area's right edge (never left of the first).
double ColumnWithin(const kpcPrn3& p, double column, const std::string& text) {
  const double endsOnEdge = (p.nPgWd - p.TextWidth(text) - p.nLeftMar) / p.nLpt + 1;
  return std::max(1.0, std::min(column, endsOnEdge));
}

// `text` shortened from the right until, printed by PrLn from `column`, it
// ends inside the printable area.
std::string FitWithin(const kpcPrn3& p, double column, std::string text) {
  const double start = (column - 1) * p.nLpt + p.nLeftMar;
  while (!text.empty() && start + p.TextWidth(text) > p.nPgWd) text.pop_back();
  return text;
}

// Tells that the program's end left the report unmade, and why, in the
// error log at once, as the program may end before anyone can be told, and
// to the user who stays in the program.
rt::Value NotMadeAtTheEnd(const std::string& unread) {
  std::string why = "The report was not made: the program was asked to end";
  if (!unread.empty())
    why += " while the report waited for " + unread +
           ", which another copy of the program or another of its windows held";
  why += ".";
  ErrLog({rt::Value(why)});
  util::KeepUntilTheProgramGoesOn([why] { util::Notify({why}); });
  return rt::Value(false);
}

// Ends a run stopped before it was made whole: its job leaves nothing,
// and the news is the preview's (a report's dialog told its own).
rt::Value LeaveUnmade(kpcPrn3& p, unsigned run) {
  p.abandonDoc();
  p.destroy();
  if (!client::ReportRunLeft(run))
    util::KeepUntilTheProgramGoesOn([] { util::Notify({"The preview stopped: the program was asked to end"}); });
  return rt::Value(false);
}

}  // namespace

void VHHdr(kpcPrn3& oP, double& nLine, int /*nOrd*/, const std::string& cFIN, double nC1, double nC2, double nC3,
           double nC4) {
  RT_PROC("VHHdr");
  const std::string order = "Stock";
  const std::string before = oP.newFont(rt::Value("15.Times New Roman Italic"));
  oP.PrCenter(2, "Stock/ACE/Catch/Carry Report");
  oP.setItal(rt::Value("off"));
  oP.setCond(rt::Value("on"));
  oP.PrLn(3, 1, "Report Date: " + rt::DToC(rt::Date::today()) + " " + rt::Time());
  oP.PrLn(4, 1, "    Printer: " + oP.devName().textOr(""));
  oP.PrLn(5, 1, " Sort Order: " + order);
  // The page number and the rule stay on the paper the printer can print,
  // whatever the fonts' widths.
  const std::string page = "Page " + kpStrnum(rt::Value(oP.nPage));
  oP.PrLn(5, ColumnWithin(oP, 126, page), page);
  oP.newFont(rt::Value("10.Arial "));
  oP.setPt(rt::Value(25.41));
  oP.PrPt(6, 3.5, "For FIN:");
  oP.newFont(rt::Value("10.Arial Bold"));
  oP.PrPt(6, 9.4, cFIN);
  oP.PrPt(8, nC1, "Stock");
  oP.PrPt(8, nC2 + 8, "    ACE");
  oP.PrPt(8, nC3 + 8, "  Catch");
  oP.PrPt(8, nC4 + 8, "  Carry");
  oP.newFont();
  const std::string rule = FitWithin(oP, 1, std::string(81, '_'));
  oP.PrLn(8.1, 1, rule);
  oP.PrLn(8.2, 1, rule);
  nLine = kFirstStockRow;
  oP.newFont(rt::Value(before));
}

void VHStockRow(kpcPrn3& oP, double nLine, const ReportStock& s, double nC1, double nC2, double nC3, double nC4) {
  constexpr int kFigureWidth = 12;
  oP.PrLn(nLine, nC1, s.stock.substr(0, 10));
  oP.PrLn(nLine, nC2, util::FigureInColumn(s.ace, kFigureWidth));
  oP.PrLn(nLine, nC3, util::FigureInColumn(s.catchValue, kFigureWidth));
  oP.PrLn(nLine, nC4, util::FigureInColumn(s.carry, kFigureWidth));
}

bool VHClientPages(kpcPrn3& oP, const std::vector<ReportClient>& clients, int nOrd, const std::function<bool()>& stops,
                   const std::function<void(int rows, const std::string& fin)>& rowDrawn) {
  double nLine = 1;
  int nCounter = 0;
  const double nC1 = 3, nC2 = 15, nC3 = 30, nC4 = 45;
  const int pageLen = PrintPageLen();
  for (size_t i = 0; i < clients.size(); ++i) {
    if (stops()) return false;
    const ReportClient& client = clients[i];
    VHHdr(oP, nLine, nOrd, client.heading, nC1, nC2, nC3, nC4);
    int spaceCtr = 0;
    for (const ReportStock& s : client.stocks) {
      if (stops()) return false;
      if (nLine >= pageLen) {
        oP.newPage();
        nLine = 1;
        VHHdr(oP, nLine, nOrd, client.heading, nC1, nC2, nC3, nC4);
        spaceCtr = 0;
      }
      VHStockRow(oP, nLine, s, nC1, nC2, nC3, nC4);
      nLine += 1;
      // A blank row after every four stock rows.
      if (++spaceCtr > 3) {
        nLine += 1;
        spaceCtr = 0;
      }
      rowDrawn(++nCounter, client.fin);
    }
    if (i + 1 < clients.size()) {
      oP.newPage();
      nLine = 1;
    }
  }
  return true;
}

rt::Value VHrpt(const std::string& cPrinter, const rt::Value& oMsg1, const rt::Value& oMsg2, const rt::Value& oMsg3,
                int nOrd, bool lPreview, const rt::Value& oDlg) {
  RT_PROC("VHrpt");
  const unsigned run = oDlg.isNil() ? 0 : client::LastReportRun();  // 0: no dialog's run
  const RunEndNotice notice(oDlg);
  const bool lDev = false;
  Say(oMsg1, "Processing...");
  kpLog(rt::Value("Entered ACE Balance Report"));
  std::vector<ReportClient> clients;
  std::string unread;
  if (const std::optional<std::string> failure = ReadReport(clients, run, unread)) {
    util::Notify({*failure, "The report was not made"});
    return rt::Value(false);
  }
  if (client::ReportRunLeft(run)) return rt::Value(false);  // its dialog told what was not made
  // The program's end refuses the wait for a table held elsewhere: a report
  // read without it would lack what it holds, and nothing of it is made.
  if (rt::QuitPending() && (clients.empty() || !unread.empty())) return NotMadeAtTheEnd(unread);
  if (clients.empty()) {
    util::Notify({"You need to setup the FIN numbers first"});
    return rt::Value();
  }
  std::shared_ptr<kpcPrn3> engine;
  if (lPreview) {
    engine = std::make_shared<kpcPrv3>(rt::Value(cPrinter), rt::Value(), rt::Value(), rt::Value(lDev));
  } else {
    engine = std::make_shared<kpcPrn3>(rt::Value(cPrinter));
  }
  engine->create();
  if (engine->lInitErr) {
    engine->destroy();
    return rt::Value(false);
  }
  kpcPrn3& p = *engine;
  p.startDoc(rt::Value("Stock/ACE/Catch/Carry Report"));
  p.setPt(rt::Value(25.41));
  // A preview is only looked at: the program's end stops its making between
  // two rows. A print runs to its end, unless its dialog leaves it: cut, it
  // would print part of the report, so it then prints nothing. Either stops
  // before each client's page as before each row.
  const auto stops = [lPreview, run] { return (lPreview && rt::QuitPending()) || client::ReportRunLeft(run); };
  ProgressLine progress(oMsg2);
  const bool drawn = VHClientPages(p, clients, nOrd, stops, [&progress](int rows, const std::string& fin) {
    progress.say("Records: " + std::to_string(rows) + "  FIN: " + fin);
  });
  progress.flush();
  if (!drawn || client::ReportRunLeft(run)) return LeaveUnmade(p, run);
  Say(oMsg3, "Sending Report to printer...");
  // Left while its file is made, the run writes none; once the file goes in
  // place the run is kept, and a later stop leaves it whole.
  p.setJobGoOn(client::ReportRunGoOn(run));
  const bool printed = p.endDoc();
  if (!printed && client::ReportRunLeft(run)) return LeaveUnmade(p, run);
  if (lPreview) {
    static_cast<kpcPrv3&>(p).openPwin(rt::Value(), rt::Value(true), rt::Value(), rt::Value(4), rt::Value(), rt::Value(),
                                      rt::Value(), rt::Value(), rt::Value(), rt::Value(15));
  } else if (printed) {
    Say(oMsg1, "All Done...");
    Say(oMsg3, "Report on its way to Printer");
  } else {
    Say(oMsg1, "Printing failed");
    Say(oMsg3, " ");
    util::Notify({"The report could not be printed", "on " + cPrinter});
  }
  engine->destroy();
  kpLog(rt::Value("VIP report complete"));
  return rt::Value(true);
}

namespace {

// The report dialog: what its key handler and its loop share, and its one
// rule: one report at a time. While a report runs, "~Run" and "~Preview" are
// disabled and their keys refused; during a preview the dialog takes no key
// at all (lHandleKeys false), as the preview has the user's attention; a way
// out taken during a print run closes the dialog once the report has ended,
// so no report thread outlives the dialog that shows its progress.
class ReportDialog {
 public:
  ReportDialog();
  // Runs the dialog's loop until the user has left it and no report runs;
  // then destroys the window.
  void run();
  // The dialog's key handler.
  void prnkeys(const rt::Value& nKey);

 private:
  void placeControls();
  std::shared_ptr<kpcPshBtn> button(double row, double col, double width, const char* caption, int key,
                                    int group);
  void findDefaultPrinter();
  void changePrinter();
  void startReport(bool preview);
  void reportEnded();
  // Waits for the running report at the program's close, as for work
  // winding down, until it ends or the user stops waiting.
  void awaitReportAtTheClose();
  // Leaves the running report to end by itself, making nothing more, and
  // says so.
  void leaveReport();
  bool running() const { return reportStarted_; }

  const rt::Value colors_ = kpSetColor();
  std::shared_ptr<kpcDlg> window_;
  std::string cPrinter_;
  rt::Value aPrns_ = rt::Value(rt::NewArray({}));
  rt::Value oPrName_, oMsg1_, oMsg2_, oMsg3_;
  std::shared_ptr<kpcPshBtn> preview_, run_;
  static constexpr int kOrder = 1;  // the only sort order: by stock
  // The report's thread (VHrpt), one run at a time; left to end by itself
  // when the user stops waiting for it at the program's close.
  std::unique_ptr<rt::Thread> report_ = std::make_unique<rt::Thread>();
  bool reportStarted_ = false;      // from a run's start until its end notice came
  bool lExit_ = false;              // the user has asked to leave
};

ReportDialog::ReportDialog()
    : window_(kpDlg(rt::Value(12), rt::Value(44), rt::Value("  Trelvik Report:  ACE / Catch / Carry "))) {
  window_->icon = 1;
  CreateOrEndThread(*window_);
  // The window is destroyed when run() ends, which empties its slots: the
  // blocks' reference to this object ends with it.
  window_->onClose = rt::NewBlock([this](rt::ValueList&) {
    window_->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
    return rt::Value();
  });
  const rt::Value size(rt::NewArray({rt::Value(window_->currentSize().w), rt::Value(window_->currentSize().h)}));
  window_->setMinSize(size);
  window_->setMaxSize(size);
  window_->SetBtn(rt::Value("disablemax"));
  placeControls();
  window_->Register();
  window_->show();
  findDefaultPrinter();
  rt::SetAppFocus(window_->self());
  rt::SetAppFocus(preview_->self());
}

void ReportDialog::placeControls() {
  const rt::Value area(window_->drawingArea);
  kpSay(2, 4, "Printer: ", area, rt::Value(5), rt::Value("L"), {}, rt::Value("9.Arial Bold"));
  oPrName_ = rt::Value(kpSay(2, 9, " ", area, rt::Value(25.5), rt::Value("L"), {}, rt::Value("9.Arial")));
  const rt::Value box(kpStat(7, 4, 5, 30, area, rt::Value("recessedbox")));
  oMsg1_ = rt::Value(kpSay(2, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  oMsg2_ = rt::Value(kpSay(3, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  oMsg3_ = rt::Value(kpSay(4, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  const rt::Value keys(rt::NewBlock([this](rt::ValueList& a) {
    prnkeys(a[0]);
    return rt::Value();
  }));
  window_->onKeyboard = keys;
  window_->drawingArea->onKeyboard = keys;
  button(2, 35, 8.5, "~Change Printer", 'C', 1);
  preview_ = button(7, 36, 6, "~Preview", 'P', 2);
  run_ = button(9, 36, 6, "~Run", 'R', 2);
  button(11, 36, 6, "~Quit", kEsc, 3);
}

// A button whose action posts `key` to the dialog. Enter on it acts as its
// letter; every key goes to the dialog.
std::shared_ptr<kpcPshBtn> ReportDialog::button(double row, double col, double width, const char* caption, int key,
                                                int group) {
  const std::weak_ptr<kpcDlg> dialog = window_;
  auto postKey = [dialog](const rt::Value& value) {
    if (auto d = dialog.lock()) d->post(rt::gui::event::kKeyboard, value);
  };
  PshBtnArgs a;
  a.nRow = row;
  a.nCol = col;
  a.nColWd = width;
  a.oParent = rt::Value(window_->drawingArea);
  a.xCap = rt::Value(caption);
  a.bAct = rt::Value(rt::NewBlock([postKey, key](rt::ValueList&) {
    postKey(rt::Value(key));
    return rt::Value();
  }));
  a.nGroup = rt::Value(group);
  auto b = kpPshBtn(a);
  b->onKeyboard = rt::NewBlock([postKey, key](rt::ValueList& args) {
    postKey(rt::gui::WholeKey(args[0]) == 13 ? rt::Value(key) : args[0]);
    return rt::Value();
  });
  return b;
}

void ReportDialog::findDefaultPrinter() {
  kpReSay(oMsg1_, rt::Value("Finding default printer..."),
          rt::Value(rt::NewArray({rt::Value(rt::gui::color::kRed), colors_.array()->get(2)})), rt::Value("10.Arial Bold"));
  rt::Value defaultPrinter;
  kpGetPrn(defaultPrinter, aPrns_);
  cPrinter_ = rt::Trim(defaultPrinter.textOr(""));
  if (cPrinter_.empty()) {
    Say(oMsg1_, "No printer found!");
    Say(oMsg2_, "Report is cancelled.");
    rt::Sleep(100);
    window_->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
  } else {
    Say(oPrName_, cPrinter_);
    kpReSay(oMsg1_, rt::Value(" "), colors_, rt::Value("11.Arial"));
  }
}

void ReportDialog::run() {
  // The program's end leaves a report running to the end of its thread.
  while ((!lExit_ || running()) && !rt::QuitPending()) {
    rt::Value mp1, mp2, target;
    const int event = rt::AppEvent(mp1, mp2, target);
    if (event == kReportEnded) {
      reportEnded();
    } else if (event == rt::gui::event::kQuit) {
      rt::PostAppEvent(event, mp1, mp2, target);  // for the thread's main loop
    } else {
      rt::DispatchEvent(event, mp1, mp2, target);
    }
  }
  if (running()) awaitReportAtTheClose();
  window_->destroy();
}

void ReportDialog::awaitReportAtTheClose() {
  // The close's question waits for the report past its bound, the dialog
  // showing how it goes. A preview stops at its next row; a print ends.
  // A run whose file is going in place already is not left: it ends.
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  const rt::WindingDown reportEnding({"the report",
                                      [stopped, run = client::LastReportRun()] {
                                        if (client::LeaveReportRuns(run)) *stopped = true;
                                      },
                                      {report_->threadId()}});
  // A stop may end the run before the next look: it is told all the same.
  while (!*stopped && !report_->wait(10)) {
  }
  if (*stopped) leaveReport();
}

void ReportDialog::leaveReport() {
  std::string why = "The report was not made: the program's close stopped waiting for it.";
  if (const std::vector<std::string> held = rt::AnotherCopysLocksAwaitedBy({report_->threadId()}); !held.empty())
    why += " It waited for another copy of the program to let go of " + held.front() + ".";
  ErrLog({rt::Value(why)});
  util::KeepUntilTheProgramGoesOn([why] { util::Notify({why}); });
  // Its thread ends by itself, should the wait ever end; until then nothing waits for it.
  static std::mutex leftMutex;
  static std::vector<std::unique_ptr<rt::Thread>> left;
  std::lock_guard lock(leftMutex);
  left.push_back(std::move(report_));
  report_ = std::make_unique<rt::Thread>();
}

void ReportDialog::prnkeys(const rt::Value& nKey) {
  if (!window_->lHandleKeys) return;
  const int key = rt::gui::WholeKey(nKey);
  auto is = [key](char letter) { return key == letter || key == letter + 32 || key == kAlt + letter; };
  if (key == kEsc || is('Q')) {
    lExit_ = true;
    if (running()) Say(oMsg3_, "Closing when the report is done");
  } else if (lExit_) {
    return;
  } else if (is('C')) {
    changePrinter();
  } else if ((is('P') || is('R')) && !running()) {
    startReport(is('P'));
  }
}

void ReportDialog::changePrinter() {
  Say(oMsg2_, " ");
  Say(oMsg3_, " ");
  Say(oMsg1_, "Loading...");
  const std::string chosen =
      kpPrnDlg(rt::Value("Choose Printer for Report:"), rt::Value(1), rt::Value(cPrinter_), aPrns_);
  Say(oMsg1_, " ");
  // A blank answer is a cancel: the printer stays.
  if (!rt::Trim(chosen).empty()) {
    cPrinter_ = rt::Trim(chosen);
    Say(oPrName_, cPrinter_);
  }
}

void ReportDialog::startReport(bool preview) {
  Say(oMsg1_, " ");
  Say(oMsg2_, " ");
  Say(oMsg3_, " ");
  client::StartReportRun();
  if (!report_->start("VHrpt", {rt::Value(cPrinter_), oMsg1_, oMsg2_, oMsg3_, rt::Value(kOrder), rt::Value(preview),
                               window_->self()}))
    return;
  reportStarted_ = true;
  preview_->disable();
  run_->disable();
  window_->lHandleKeys = !preview;
}

void ReportDialog::reportEnded() {
  report_->wait();  // its thread is at its end: the notice is the report's last act
  reportStarted_ = false;
  window_->lHandleKeys = true;
  preview_->enable();
  run_->enable();
  if (!lExit_) rt::SetAppFocus(window_->self());
}

}  // namespace

void printRep() {
  RT_PROC("printRep");
  ReportDialog dialog;
  dialog.run();
}

void RegisterAceReportProcedures() {
  rt::RegisterProcedure("printRep", [](rt::ValueList&) {
    printRep();
    return rt::Value();
  });
  rt::RegisterProcedure("VHrpt", [](rt::ValueList& args) {
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : rt::Value(); };
    return VHrpt(arg(0).textOr(""), arg(1), arg(2), arg(3), arg(4).intOr(1), arg(5).logicalOr(false), arg(6));
  });
}
