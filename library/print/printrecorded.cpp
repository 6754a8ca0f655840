// Printing recorded pages from the preview: the segments replayed onto the
// printer as one job that carries the copy count, checked at start and end.
#include "library/print/kpcprv3.h"
#include "library/print/printprompts.h"
#include "library/util/numbers.h"
#include "runtime/core/callstack.h"

bool kpcPrv3::printSeg(const std::string& cMode, int nP1, int nP2) {
  RT_PROC("kpcPrv3:printSeg");
  if (!ready() || aSegments.empty()) return false;
  const int pages = static_cast<int>(aSegments.size());
  if (lPrnPrompt) {
    const std::string copies =
        "Print " + kpStrnum(rt::Value(nNumCopies)) + (nNumCopies > 1 ? " Copies" : " Copy");
    std::string what = "All Pages?";
    if (cMode == "curr") what = "Current Page?";
    if (cMode == "range") what = "page " + kpStrnum(rt::Value(nP1)) + " through page " + kpStrnum(rt::Value(nP2)) + "?";
    if (!print::CurrentPrompts().confirm({copies, "of", what}, oPwinValue())) return false;
  }
  std::vector<int> segments;
  if (cMode == "all") segments = aSegments;
  if (cMode == "curr") segments = {nSeg};
  if (cMode == "range" && nP1 >= 1 && nP1 <= nP2 && nP2 <= pages) {
    segments.assign(aSegments.begin() + nP1 - 1, aSegments.begin() + nP2);
  }
  if (segments.empty()) return false;
  const bool onScreen = oPage && oPS->device() != device().get();
  bindToScreen(false);
  // One job: the device prints it as many times as it has copies.
  // Copies follow each other whole, as separate printouts would.
  const rt::Value copiesBefore = setNumCopies(rt::Value(nNumCopies));
  const rt::Value collationBefore = setCollationMode(rt::Value(1));
  bool ok = kpcPrn3::startDoc(rt::Value(jobName_));
  for (size_t i = 0; ok && i < segments.size(); ++i) {
    if (i > 0) ok = kpcPrn3::newPage();
    if (ok) ok = oPS->segDraw(segments[i]);
  }
  const bool ended = lDoc && kpcPrn3::endDoc();
  ok = ok && ended;
  setNumCopies(copiesBefore);
  setCollationMode(collationBefore);
  if (onScreen) bindToScreen(true);
  if (!ok) print::CurrentPrompts().message({"Printing failed", "on " + devName().textOr("")}, oPwinValue());
  if (ok) lPrinted = true;
  return ok;
}
