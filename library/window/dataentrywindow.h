#pragma once
// KPCDEWIN: the window of the record-editing screens. A kpcDlg that holds the
// screen's data-entry fields (all of them, and a ring of those active in the
// current mode for Enter, Tab and the arrow keys), the mode ("view", "edit",
// "add") and the options its fields read, the application's button strips and
// status panels, and an optional inactivity time-out that posts the
// pseudo-key 10009 to the window. The application's key handler does the
// rest; the window itself only moves the record pointer on request.

#include <memory>
#include <string>

#include "library/util/kpctimer.h"
#include "library/window/dialogwindow.h"

// What the window needs of each of its data-entry fields besides the
// runtime's data interface (rt::gui::DataControl, whose setData() re-reads
// the field's value from its data link): the ring kpGetLoop links. The
// window's field list keeps the fields alive.
class DataEntryField {
 public:
  virtual ~DataEntryField() = default;
  std::weak_ptr<rt::Object> oNext;
  std::weak_ptr<rt::Object> oPrev;
  bool lLastGet = false;  // Enter here means save
};

class kpcDEwin : public kpcDlg {
 public:
  // As kpcDlg in row/column mode. Defaults: lEnter and lTab true, cEuro " ",
  // lAutoTab false, no time-out (nTimeOut NIL, 0 or negative), bInsKey NIL.
  kpcDEwin(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& cTitle = {},
           const rt::Value& oParent = {}, const rt::Value& oOwner = {}, const rt::Value& aPres = {},
           const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& lVisible = {},
           const rt::Value& lEnter = {}, const rt::Value& lTab = {}, const rt::Value& cEuro = {},
           const rt::Value& lAutoTab = {}, const rt::Value& nTimeOut = {}, const rt::Value& bInsKey = {},
           const rt::Value& lOvdPx = {});
  ~kpcDEwin() override;
  std::string className() const override { return "kpcDEwin"; }

  std::string cMode = "view";  // "view", "edit" or "add": the application changes it
  bool lEnterOn = true;        // Enter, Up and Down move between fields
  bool lTabOn = true;          // Tab and Shift+Tab move between fields
  bool lAutoTab = false;       // default auto-advance of the fields
  rt::Value aBttns;            // {strip, mode} pairs of the application
  rt::Value aAllGets;          // every field, in the order made
  rt::Value aActiveGets;       // the fields of the current mode, as kpGetLoop linked them
  rt::Value oActvGet;          // the field with the input focus
  rt::Value nCurRec;           // the record to go back to when an add is cancelled
  rt::Value oSbar1, oSbar2, oSbar3;  // the application's status panels
  std::string cEuro = " ";     // "E": numeric fields take the library decimal separator
  bool lViewModeHelp = true;   // a click on a field in "view" mode shows its help
  rt::Value nTimeOut;          // inactivity time-out in seconds; none unless above 0
  std::shared_ptr<kpcTimer> oTimer;  // made by the first setTimer that needs it
  rt::Value bInsKey;           // evaluated by the fields after Ins toggled insert mode
  std::string cCoords;         // coordinate mode of the fields' positions
  bool lTabLikeEnter = false;  // with lEnterOn, Tab on the last field means save

  // Moves the record pointer of the current work area for Up/PgUp (back),
  // Down/PgDn (forward), Home and End; a tone at either end of the table.
  // True when nKey is one of these six keys.
  bool kpNavKeys(int nKey);
  // Restarts (lStart true or NIL) or pauses (false) the inactivity timer. The
  // key 10009 reaches the window between nTimeOut and nTimeOut + 2 seconds
  // after the last restart, once. Nothing without a time-out.
  void setTimer(const rt::Value& lStart = {});
  // Links the fields of aGets into a ring (the last one is lLastGet) and
  // returns aGets. REQUIRES: each element is a DataEntryField.
  rt::Value kpGetLoop(const rt::Value& aGets);
  // Re-reads every field of aAllGets (setData), then evaluates bRefresh
  // with (x1, x2, self).
  void kpmRefresh(const rt::Value& x1 = {}, const rt::Value& x2 = {}) override;

 protected:
  // When the window is destroyed (by the program, or as its thread ends):
  // stops the timer before anything it reads goes and clears the members,
  // the fields among them, which refer back to the window.
  void released() override;
};

using kpcDEwinPtr = std::shared_ptr<kpcDEwin>;

// A data-entry window built from the same arguments (nClass is accepted and
// ignored), not yet created.
kpcDEwinPtr kpDEwin(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& cTitle = {},
                    const rt::Value& oParent = {}, const rt::Value& oOwner = {}, const rt::Value& aPres = {},
                    const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                    const rt::Value& lVisible = {}, const rt::Value& lEnter = {}, const rt::Value& lTab = {},
                    const rt::Value& nClass = {}, const rt::Value& cEuro = {}, const rt::Value& lAutoTab = {},
                    const rt::Value& nTimeOut = {}, const rt::Value& bInsKey = {}, const rt::Value& lOvdPx = {});
