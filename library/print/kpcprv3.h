#pragma once
// KPCPRV3: the print preview. An engine (kpcPrn3) whose pages are recorded,
// one retained segment each, instead of printed; openPwin shows them in a
// window of its own where the user zooms, pages, scrolls and prints all, the
// current or a range of pages in copies.
//
// Files by topic: previewrecording.cpp (create, document and pages),
// previewwindow.cpp (openPwin), previewzoom.cpp (zoom, calcVP, drawseg,
// resizeArea), previewkeys.cpp (pWinKeys and navigation), referencelines.cpp,
// printrecorded.cpp (printSeg), previewhelp.cpp (the help page). A preview
// and its window belong to the thread that made it; the window's loop runs
// in that thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/controls/pushbuttons.h"
#include "library/controls/scrollarea.h"
#include "library/controls/spinbutton.h"
#include "library/controls/statusbar.h"
#include "library/print/kpcprn3.h"
#include "library/window/dialogwindow.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"

class kpcPrv3 : public kpcPrn3 {
 public:
  // As kpcPrn3: opens the printer the pages will be printed on.
  using kpcPrn3::kpcPrn3;
  ~kpcPrv3() override;
  std::string className() const override { return "kpcPrv3"; }

  kpcDlgPtr oPwin;                             // the window, built by the first openPwin
  std::shared_ptr<kpcScrArea> oArea;           // holds the page
  rt::GuiStaticPtr oCV;                        // oArea's canvas
  rt::GuiStaticPtr oPage;                      // the white page the segments are drawn on
  std::array<double, 6> aPaperSize{};          // as the engine's aSize
  std::array<double, 2> aPageSize{};           // printable width and height
  std::vector<int> aSegments;                  // segment of page n at n - 1
  int nSeg = 0;                                // segment recorded, then shown
  long long aAreaAttr = 33554431;              // fill of the page: white
  long long nLineColor = 16777216;             // colour of the margin frame
  std::string cOrient = "P";                   // "P" portrait, "L" landscape
  bool lShowMargin = true;
  rt::GuiStaticPtr oPanel;
  rt::GuiStaticPtr oKeySay;                    // one empty column under the page; holds the focus, takes every key
  std::string cPrintWhat;                      // "all", "curr" or "range"
  std::shared_ptr<kpcStatBar> oLevelSay;
  int nLevel = 0;                              // zoom level 0 to 8
  std::shared_ptr<kpcStatBar> oPageSay;
  int nCurPage = 0;
  std::shared_ptr<rt::GuiSle> oPget, oTget;    // the print range
  std::shared_ptr<kpcPshBtn> oQuit;            // visible exactly in page mode
  int nRetval = 0;
  bool lPrinted = false;                       // pages were printed from the preview
  bool lPrnPrompt = true;
  int nRefLine = 0, nOldRefL = 0;
  std::shared_ptr<kpcSpin> oSpinL;             // copies, or in developer mode the reference row
  int nRefCol = 0, nOldRefC = 0;
  std::shared_ptr<kpcSpin> oSpinC;             // developer mode: the reference column
  double nColWid = 0;
  bool lShowFirst = false;
  int nNumCopies = 1;
  bool lDrag = false;
  rt::gui::Point aDragStart;
  std::shared_ptr<kpcPshBtn> oMargBtn;
  // The window's slots that the key handler reads.
  struct Slots {
    std::shared_ptr<kpcPshBtn> closeButton;    // "~Close" / "~Continue"
    std::shared_ptr<kpcPshBtn> runButton;
    rt::Value stayOnTop, allPages, currentPage, range;  // check box and radio buttons
    bool pageMode = false;                     // openPwin was asked for one page
  } aLocals;

  // Recording (previewrecording.cpp) -----------------------------------------

  // The engine's create, then the recording surface, page sizes and state.
  void create() override;
  // Closes the window, then destroys the engine.
  void destroy() override;
  // Open the first page's segment; nothing is printed. cJobName names the
  // job that printing the pages starts.
  bool startDoc(const rt::Value& cJobName = {}) override;
  // Close the page's segment and open the next one.
  bool newPage() override;
  // Close the last page's segment.
  bool endDoc() override;
  // Starts a new page only when the printed engine would switch orientation
  // (pages share the paper of create()).
  void orient(const rt::Value& cFlag) override;

  // Window (previewwindow.cpp) --------------------------------------------

  // Shows the recorded pages and runs the window's loop until a key ends it:
  // 0 close or quit, 1 continue, 2 run (page mode). NIL arguments default:
  // lShowPage false, lMax true, lStayOnTop false, nLevel 4, lPrnPrompt true,
  // lShowMargin true, lShowFirst false, nRefColWd nPt, nIcon 1.
  int openPwin(const rt::Value& lShowPage = {}, const rt::Value& lMax = {}, const rt::Value& lStayOnTop = {},
               const rt::Value& nLevel = {}, const rt::Value& lPrnPrompt = {}, const rt::Value& lShowMargin = {},
               const rt::Value& lShowFirst = {}, const rt::Value& nRefColWd = {}, const rt::Value& lScrollDelay = {},
               const rt::Value& nIcon = {});

  // Zoom and view port (previewzoom.cpp) -------------------------------------

  // n 1 zooms in, -1 out, one level within 0 to 8.
  void zoom(int n);
  // The view port on oPage onto which the printable area is drawn, pixels.
  rt::gfx::ViewPort calcVP();
  // Paints the page on display.
  void drawseg();
  // Keeps the scroll area and panel fitted to the window.
  void resizeArea(rt::gui::Size aOld, rt::gui::Size aNew);

  // Keys (previewkeys.cpp) ---------------------------------------------------

  void pWinKeys(int nKey);
  // x a page number, "next" or "prev".
  void gotoPage(const rt::Value& x);
  void togmar();
  void spinkeys(int nKey, const rt::Value& bSpinBlock, const std::shared_ptr<kpcSpin>& oSpin);
  void dragpage(rt::gui::Point aPos);

  // Reference line and column (referencelines.cpp) ----------------------------
  // Show the reference row (nRefLine) or column (nRefCol) where it is set
  // now, 0 for none, and give the focus back to the key holder.
  void drawRefLine();
  void drawRefCol();

  // Printing recorded pages (printrecorded.cpp) --------------------------------

  // Prints "all", "curr" or "range" nP1..nP2 as one job of nNumCopies
  // copies, after asking when lPrnPrompt. True when printed; a job that did
  // not start or end is reported to the user.
  bool printSeg(const std::string& cMode, int nP1 = 0, int nP2 = 0);

  // Help page (previewhelp.cpp) --------------------------------------------------

  // Shows the help page over oOwner until Esc, Enter, "OK" or its close box;
  // then the focus goes back where it was. True.
  bool showhelp(const kpcDlgPtr& oOwner);

 protected:
  rt::Value messageOwner() const override { return oPwinValue(); }

 private:
  // A panel button that posts `key` to the key holder (and gives it the
  // focus back when `focus`); its keys go to the key handler.
  struct PanelButton {
    double row, col, width;
    const char* caption;
    int key;
    const char* font;  // null: the buttons' default
    int group;
    bool tabStop, focus;
  };
  void buildWindow(bool lStayOnTop, bool lScrollDelay, int nIcon);
  void buildPanel();
  void buildZoomAndPageBoxes(const rt::Value& panel);
  void buildPrintBox(const rt::Value& printBox, double printRow);
  void buildOptions(const rt::Value& optionsBox, double stayRow, double marginRow);
  std::shared_ptr<kpcPshBtn> panelButton(const PanelButton& b, const rt::Value& parent);
  // A radio button of the print choice: selecting it sets cPrintWhat to `mode`.
  rt::Value radioButton(const rt::Value& box, double row, const char* caption, int group, const std::string& mode);
  // A spinner from min to max showing `value`; `apply` takes each new value.
  std::shared_ptr<kpcSpin> spinner(const rt::Value& parent, double row, double col, int min, int max, int value,
                                   std::function<void(int)> apply);
  // Binds oPS to the page on screen (true) or back to the printer.
  void bindToScreen(bool screen);
  // Draws the reference row and column over the page, where they are set.
  void drawReferences();
  // Paints the page again when a reference line moved from nOld to nNew.
  void moveReference(int nOld, int nNew);
  // Prints the range of the two range fields; false, after telling the
  // user, when the range is empty, out of range or reversed.
  bool printRange();
  bool isPageMode() const;
  // The window as the owner of messages; NIL before it is built.
  rt::Value oPwinValue() const { return oPwin ? rt::Value(oPwin) : rt::Value(); }
  bool lIsOpen = false;
  bool lExit = false;
  int pendingOrientation_ = 1;  // orientation the printed engine would be in
};

using kpcPrv3Ptr = std::shared_ptr<kpcPrv3>;

// The help page's list of keys: 37 lines of 52 characters joined by LF.
std::string PreviewHelpText();
