/*
 * Builds the menu bar as a small tree held together by text ids: a submenu is hung under "mainbar"
 * and gets an id, and its entries are then added under that id. Entry pairs a caption with a code
 * block that Launch, Run or Action has wrapped around the work to do. Nothing of that work runs
 * while the menu is built; the blocks keep what they need until an entry is picked.
 */
#include "client/mainmenu.h"

#include <functional>

#include "client/about.h"
#include "client/launcher.h"
#include "client/mainwindow.h"
#include "library/controls/help.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

namespace client {
namespace {

using rt::Value;

// The block ignores its arguments and returns NIL, so any plain function can serve as a menu
// action.
Value Action(std::function<void()> body) {
  return Value(rt::NewBlock([body = std::move(body)](rt::ValueList&) {
    body();
    return Value();
  }));
}

// Only the two pointers are captured, not the texts, so both must outlive the menu; the callers
// pass string literals.
Value Launch(const char* name, const char* argument) {
  return Action([name, argument] { kpLaunchpad(name, {Value(argument)}); });
}

// `args` is copied into the block and handed over anew at each pick, while `name` is kept as a
// bare pointer and must be a literal.
Value Run(const char* name, rt::ValueList args = {}) {
  return Action([name, args] { RunByName(name, args); });
}

rt::ArrayPtr Entry(const char* caption, Value action) { return rt::NewArray({Value(caption), std::move(action)}); }

rt::ArrayPtr Separator() { return rt::NewArray({Value(), Value(), 4, 0}); }

// With no help object set nothing happens at all; the box appears only when there is one and it
// cannot show its contents.
void ShowHelp() {
  auto help = kpHelpObj();
  if (help && !help->showHelpContents()) util::Notify({"The help file was not found."});
}

}  // namespace

kpcMenuMgrPtr kpMenucreate(const Value& oDlg, const Value& oStatBar) {
  kpcMenuMgrPtr mm = kpMMgr(oDlg, oStatBar);
  kpGetMMO(mm);
  // The third argument is the id the entries below name as their parent, so a submenu must be
  // added before its entries.
  mm->addSubMenu("mainbar", "~File ", "file", "Create/Edit a File or quit");
  mm->addMenuItem("file", {}, Entry("~Setup FINs", Launch("SetupFINs", "FINs")),
                  " Setup Details for each client for whom you need to have a contract.");
  mm->addMenuItem("file", {}, Entry("Send e~mail to Trelvik for Contract", Run("SendDetails")),
                  " Create an eMail with the File containing all details for contract.");
  mm->addMenuItem("file", {}, Entry(" ~Get Data from Vorn. System", Run("VornData")),
                  " Get ACE and Catch Data from Vorn. LFR system.");
  mm->addMenuItem("file", {}, Entry(" Get Data from ~FishServe .csv", Run("FishServeData")),
                  " Get ACE and Catch Data from a .csv file downloaded from Fishserve Website.");
  mm->addMenuItem("file", {}, Entry(" Get Data from Spreadshee~t .csv", Run("SpreadsheetData")),
                  " Get ACE and Catch Data from a .csv file created by Spreadsheet.");
  mm->addMenuItem("file", {}, Entry("~Enter ACE, Catch and Carry", Launch("ACECC", "ACECC")),
                  " Enter ACE, Catch and Carry for each client for whom you have a contract.");
  mm->addMenuItem("file", {}, Entry("~Create File to Send to Trelvik", Run("MakeFiles")),
                  " Create File(s) containing the ACE, Catch and Carry data to Send to Trelvik.");
  mm->addMenuItem("file", {}, Entry("~Prepare email to send File(s) to Trelvik", Run("SendFiles")),
                  " Create an eMail with the File(s) containing the ACE, Catch and Carry data to Send to Trelvik.");
  mm->addMenuItem("file", {}, Separator());
  // The same Enditall as the window's close box, so unsaved edits are asked about here too.
  mm->addMenuItem("file", {}, Entry("E~xit", Action([] { Enditall(); })), " Exit the program");

  mm->addSubMenu("mainbar", "~Reports", "Reports", " Reports ");
  mm->addMenuItem("Reports", {}, Entry("Data Entered - Stock, ACE, Catch Carry", Run("printRep")),
                  " ACE Catch Carry Report");
  mm->addMenuItem("Reports", {}, Entry("View Notes from Updates", Run("DispTxt", {Value("UpdNotes.txt"), true})),
                  " View Notes from Updates from Vorn, FishServe and Spreadsheet");
  // MAPILog.txt is read by the viewer DispTxt, which is run by name with its arguments in the
  // list.
  mm->addMenuItem("Reports", {}, Entry("View Mail Send Log", Run("DispTxt", {Value("MAPILog.txt"), true})),
                  " View log of attempts to send eMail to Trelvik via MAPI.");

  mm->addSubMenu("mainbar", "~Help", "help", " Help File and About Box");
  mm->addMenuItem("help", {}, Entry("~Help", Action(ShowHelp)), " Display Help File");
  mm->addMenuItem("help", {}, Separator());
  mm->addMenuItem("help", {}, Entry("~About", Action([] { aboutbox(); })), " Information About This Program");
  return mm;
}

}  // namespace client
