/*
 * Starts the program, builds its main window and ends it. StartProgram sets up the global
 * variables, the runtime settings and the window before the tables are opened, and MainProcedure
 * then dispatches events until the quit event. The close box and the menu's exit both go through
 * Enditall, which settles unsaved edits first and only then calls CloseDown and quits. The public
 * variables declared at the start carry the state, and those named aSetup* are saved to a file at
 * the end and restored at the next start.
 */
#include "client/mainwindow.h"

#include <functional>
#include <memory>
#include <mutex>

#include "client/globals.h"
#include "client/launcher.h"
#include "client/maker.h"
#include "client/mainmenu.h"
#include "client/tablecatalogue.h"
#include "client/tableopening.h"
#include "library/data/userlog.h"
#include "library/controls/help.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/resay.h"
#include "library/controls/statusbar.h"
#include "library/util/keptnews.h"
#include "library/util/kpapi.h"
#include "library/util/paths.h"
#include "library/util/prompts.h"
#include "library/window/dialogwindow.h"
#include "library/window/edgebars.h"
#include "library/window/openedits.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/memvar.h"
#include "runtime/core/sets.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guifiledialog.h"
#include "runtime/os/files.h"
#include "runtime/os/places.h"
#include "runtime/print/printers.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;
using rt::gui::Point;
using rt::gui::Size;

constexpr int kMainIcon = 110;
// How long the end waits for the windows it asked to save or cancel.
constexpr int kSettleHundredths = 500;

// Guards gFileDialog, which setFileDlg both replaces and reads.
std::mutex gFileDialogMutex;
Value gFileDialog;

// Start and end both take the name from here, so what CloseDown saves is what StartProgram looks
// for.
std::string SetupFile() { return "VHC" + rt::MemExt(); }

Value Block(std::function<void()> body) {
  return Value(rt::NewBlock([body = std::move(body)](rt::ValueList&) {
    body();
    return Value();
  }));
}

// Gives each public variable a first value. This must come before the saved file is restored, or
// the empty aSetupTrans set here would replace the restored one.
void DeclareGlobals() {
  for (const char* name : {"cProgpath", "cDatapath", "cVer", "aPrns", "aSetupTrans", "aAppObjs"})
    rt::DeclarePublic(name);
  rt::MemvarPut("cProgpath", Value());
  rt::MemvarPut("cDatapath", Value());
  rt::MemvarPut("cVer", Value(kVersion));
  std::vector<Value> printers;
  for (const std::string& name : rt::print::InstalledPrinters()) printers.emplace_back(name);
  rt::MemvarPut("aPrns", Value(rt::NewArray(std::move(printers))));
  rt::MemvarPut("aSetupTrans", Value(rt::NewArray()));
  rt::MemvarPut("aAppObjs", Value(rt::NewArray()));
}

void ApplySettings() {
  namespace set = rt::set;
  rt::Set(set::kCentury, true);
  // Two-digit years fall in the hundred years from this one: in 2008 the epoch is 1958, so 58 is
  // read as 1958 and 57 as 2057.
  rt::Set(set::kEpoch, rt::Date::today().year() - 50);
  rt::Set(set::kSoftSeek, true);
  rt::Set(set::kBell, false);
  rt::Set(set::kConfirm, true);
  rt::Set(set::kDeleted, true);
  rt::Set(set::kDelimiters, false);
  rt::Set(set::kEscape, true);
  // Overrides the setting made at the top of this function: from here on the century is off.
  rt::Set(set::kCentury, false);
  rt::Set(set::kExact, false);
  rt::Set(set::kIntensity, true);
  rt::Set(set::kWrap, true);
}

struct Button {
  const char* caption;
  double row, col, width;
  std::function<void()> action;
};

void AddButtons(const kpcDlgPtr& main) {
  const Button buttons[] = {
      {"Setup FIN", 3, 10, 10, [] { kpLaunchpad("SetupFINs", {Value("FINs")}); }},
      {"Request Contract", 4.5, 10, 10, [] { RunByName("SendDetails"); }},
      {"Enter ACE, Catch and Carry", 6, 5, 20, [] { kpLaunchpad("ACECC", {Value("ACECC")}); }},
      {"Create File to Send to Trelvik", 7.5, 5, 20, [] { RunByName("MakeFiles"); }},
      {"eMail File(s) to Trelvik", 9, 5, 20, [] { RunByName("SendFiles"); }},
  };
  for (const Button& b : buttons) {
    PshBtnArgs args;
    args.nRow = b.row;
    args.nCol = b.col;
    args.nColWd = b.width;
    args.oParent = Value(main->drawingArea);
    args.xCap = Value(b.caption);
    args.bAct = Block(b.action);
    // Keeps the Tab key from stopping at these buttons.
    args.lTabStop = false;
    kpPshBtn(args);
  }
}

// The status bar on the bottom bar, 12 pixels narrower than the window.
std::shared_ptr<kpcStatBar> AddStatusBar(const kpcDlgPtr& main) {
  // A column counts as 10 pixels, so 1.2 columns are the 12 pixels the resize block takes off: a
  // window 800 wide gives 78.8 columns, or 788 pixels.
  const double columns = main->currentSize().w / 10.0 - 1.2;
  auto bar = kpStatBar(1.15, 1.4, Value(main->oBottomBar), columns, Value(), "9.MS Sans Serif", "l");
  // The block is held by the window's own drawing area; a shared pointer in it would make the
  // window keep itself alive.
  std::weak_ptr<kpcDlg> window = main;
  std::weak_ptr<kpcStatBar> status = bar;
  main->drawingArea->onResize = Block([window, status] {
    auto dlg = window.lock();
    if (!dlg) return;
    if (dlg->oTopBar) dlg->oTopBar->resize();
    if (dlg->oBottomBar) dlg->oBottomBar->resize();
    if (auto s = status.lock()) s->setSize({dlg->currentSize().w - 12, s->currentSize().h});
  });
  return bar;
}

kpcDlgPtr BuildMainWindow(const std::string& title) {
  kpcDlgPtr main = kpApp(title, Value(), "raised");
  main->icon = kMainIcon;
  main->onClose = Block([] { Enditall(); });
  main->closeEndsProgram = true;
  main->create();
  main->drawingArea->setColorBG(kpRGB(Value(rt::NewArray({120, 140, 170}))).num());
  const Point pos = main->currentPos();
  const Size size = main->currentSize();
  // The two 200s cancel out, so y plus height stays as it was, while x plus width shrinks by 30.
  main->setPosAndSize({pos.x + 20, pos.y + 200}, {size.w - 50, size.h - 200});
  main->setFontCompoundName("12.Courier");
  rt::SetAppWindow(Value(main));
  setFileDlg(Value(std::make_shared<rt::GuiFileDialog>(Value(main))));
  // The bar must exist before AddStatusBar, which takes it as parent, and the status bar before
  // the menu, which shows its help texts there.
  main->addBar("bottom", 1.2);
  auto status = AddStatusBar(main);
  kpMenucreate(Value(main), Value(status));
  main->oBottomBar->resize();
  AddButtons(main);
  main->show();
  rt::MemvarGet("aAppObjs").array()->items.push_back(Value(main));
  rt::SetAppFocus(Value(main));
  return main;
}

// Closes the tables, saves VHC.QVF, hides the help, notes the end.
void CloseDown() {
  std::shared_ptr<rt::GuiHelp> help = kpHelpObj();
  rt::DbCloseAll();
  // Only the aSetup* variables are kept; paths, printers and window objects are set afresh at each
  // start.
  rt::SaveMemvars(SetupFile(), "aSetup*");
  if (help) help->hide();
  kpLog("xxxxxxxxxxxx Normal exit of program");
}

// Asks about each edit not saved yet that holds a change and lets its
// window save or cancel it. False when the user stays in the program.
bool SettleOpenEdits() {
  std::vector<window::OpenEditEntry> edits = window::OpenEdits();
  // Drops an edit only when it can tell that nothing changed; one without a `changed` function
  // stays in the list and is asked about.
  std::erase_if(edits, [](const window::OpenEditEntry& entry) { return entry.edit.changed && !entry.edit.changed(); });
  if (edits.empty()) return true;
  for (const window::OpenEditEntry& entry : edits) {
    int answer = util::Notify({"Changes in " + entry.edit.title + " are not saved yet."},
                              {"Save", "Cancel the changes", "S~tay in the program"});
    // An answer of 0 counts as staying, like the third button. Edits already finished in earlier
    // rounds stay finished.
    if (answer == 0 || answer == 3) return false;
    entry.edit.finish(answer == 1);
  }
  // Looks again every 5 hundredths, at most 100 times, so the wait ends after about five seconds
  // even if an edit never leaves the list.
  for (int waited = 0; !window::OpenEdits().empty() && waited < kSettleHundredths; waited += 5) rt::Sleep(5);
  if (window::OpenEdits().empty()) return true;
  // Only the first button lets the program end; any other answer keeps the user in it.
  return util::Notify({"Some changes could not be saved.", "Exit the program all the same?"}, {"Exit", "Stay"}) == 1;
}

}  // namespace

std::string MainTitle() {
  return std::string("Kestrine Interface  ") + kVersion + "  Fish Year: " + "01/10/2008" + std::string(10, ' ') +
         maker::kRightsNotice;
}

bool dbeSys() {
  rt::Set(rt::set::kDateFormat, Value(rt::Set(rt::set::kCentury).logicalOr(false) ? "dd/mm/yyyy" : "dd/mm/yy"));
  // DBFNTX is built from these two engines, so both are loaded first. A failure is only reported:
  // the later steps are tried all the same and the result is still true.
  if (!rt::DbeLoad("DBFDBE", true)) util::Notify({"Database engine DBFDBE not loaded"});
  if (!rt::DbeLoad("NTXDBE", true)) util::Notify({"Database engine NTXDBE not loaded"});
  if (!rt::DbeBuild("DBFNTX", "DBFDBE", "NTXDBE")) util::Notify({"DBFNTX database engine could not be created"});
  return true;
}

void AppSys() {}

kpcDlgPtr StartProgram() {
  DeclareGlobals();
  if (rt::File(SetupFile())) rt::RestoreMemvars(SetupFile());
  const std::string title = MainTitle();
  // Comes before the window is built and the tables are opened, so a second copy ends without
  // having touched either.
  kpOneInst(title);
  ApplySettings();
  // Set after the restore and before the table check. Both paths start out as the same folder.
  rt::MemvarPut("cProgpath", Value(MyFullPath()));
  rt::MemvarPut("cDatapath", Value(MyFullPath()));
  // The help is a program file: it lies beside the program, not with the data.
  kpHelpObj(Value(rt::os::ProgramFolder() + "/Varnholt.hlp"));
  kpcDlgPtr main = BuildMainWindow(title);
  kpCheckDbf();
  tUseDbf();
  kpLog("*********** Started program");
  // The log's purge is started only when kpSetUserLog returns true.
  if (kpSetUserLog()) kpLaunchpad("kplogsize", {2000, 500, Value("purge")});
  return main;
}

bool MainProcedure() {
  StartProgram();
  rt::DispatchMainLoop([](int last) { return last == rt::gui::event::kQuit; });
  // The platform ended the program: no question can be asked any more, but
  // what Enditall keeps is kept all the same.
  CloseDown();
  return true;
}

void Enditall() {
  // Edits are settled while the tables are still open, since CloseDown closes them all.
  if (!SettleOpenEdits()) {
    // The user stays: what the close's wait kept from the boxes is told now.
    util::TellKeptNews();
    return;
  }
  CloseDown();
  rt::Quit();
}

Value setFileDlg(const Value& o) {
  // Held over both the change and the copy returned, so a caller gets a whole value. NIL only
  // reads, so the dialog cannot be cleared this way; until BuildMainWindow sets it, the result is
  // NIL.
  std::lock_guard lock(gFileDialogMutex);
  if (!o.isNil()) gFileDialog = o;
  return gFileDialog;
}

}  // namespace client
