// The preview's recording: the engine's document and page methods open and
// close one retained segment per page instead of driving a print job.
#include "library/print/kpcprv3.h"
#include "library/util/numbers.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"

// Records a printout as a list of segments in oPS. After the base class is set up, create clears
// the state left by an earlier run; startDoc opens the first segment, newPage closes the current
// one and opens the next, and endDoc closes the last. aSegments keeps the handles in page order,
// and nSeg is the one opened last until the window selects another.
void kpcPrv3::create() {
  RT_PROC("kpcPrv3:create");
  kpcPrn3::create();
  aPaperSize = aSize;
  aPageSize = {nPgWd, nPgHt};
  cOrient = aPaperSize[1] > aPaperSize[0] ? "P" : "L";
  aSegments.clear();
  cPrintWhat.clear();
  lShowMargin = true;
  lIsOpen = false;
  nSeg = nLevel = nRetval = nCurPage = 0;
  lPrinted = false;
  nRefLine = nRefCol = nOldRefL = nOldRefC = 0;
  lDrag = false;
  nNumCopies = std::max(1, numCopies());
  pendingOrientation_ = ready() ? setOrientation().intOr(1) : 1;
}

void kpcPrv3::destroy() {
  RT_PROC("kpcPrv3:destroy");
  // The window goes first, while the controls and segments that its handlers use are still held;
  // the base class is torn down last.
  if (oPwin && oPwin->status() == 1) oPwin->destroy();
  oPwin.reset();
  oArea.reset();
  oCV.reset();
  oPage.reset();
  oPanel.reset();
  oKeySay.reset();
  oLevelSay.reset();
  oPageSay.reset();
  oPget.reset();
  oTget.reset();
  oQuit.reset();
  oSpinL.reset();
  oSpinC.reset();
  oMargBtn.reset();
  aLocals = {};
  aSegments.clear();
  kpcPrn3::destroy();
}

bool kpcPrv3::startDoc(const rt::Value& cJobName) {
  RT_PROC("kpcPrv3:startdoc");
  if (!ready()) return false;
  jobName_ = cJobName.textOr("");
  nSeg = oPS->segOpen();
  aSegments.push_back(nSeg);
  return true;
}

bool kpcPrv3::newPage() {
  RT_PROC("kpcPrv3:newpage");
  if (!ready()) return false;
  oPS->segClose();
  nSeg = oPS->segOpen();
  aSegments.push_back(nSeg);
  // The label exists once the window has been built, so pages recorded later update the total, as
  // in "2/3".
  if (oPageSay) {
    oPageSay->setCaption(rt::Value(kpStrnum(rt::Value(nCurPage)) + "/" +
                                   kpStrnum(rt::Value(static_cast<int>(aSegments.size())))));
  }
  nPage += 1;
  // Writing starts again at the origin of the new page.
  setQprc(rt::Value(0), rt::Value(0));
  return true;
}

bool kpcPrv3::endDoc() {
  RT_PROC("kpcPrv3:enddoc");
  if (!ready()) return false;
  oPS->segClose();
  return true;
}

void kpcPrv3::orient(const rt::Value& cFlag) {
  RT_PROC("kpcPrv3:orient");
  if (!cFlag.isText()) return;
  const std::string flag = rt::Upper(cFlag.text());
  // The printed engine switches only to the orientation not in force; only
  // then does the printout begin a new page.
  int wanted = 0;
  // With 1 in force, "LAND" wants 2 and starts a page; a second "LAND" finds 2 in force and does
  // nothing.
  if (flag == "LAND" && pendingOrientation_ == 1) wanted = 2;
  if (flag == "PORT" && pendingOrientation_ == 2) wanted = 1;
  if (wanted == 0) return;
  pendingOrientation_ = wanted;
  newPage();
}
