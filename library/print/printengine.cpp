// The engine's page model and document: opening the printer, the drawing
// surface on its printable area, jobs and pages, orientation, the setters.
#include <cmath>

#include "library/print/kpcprn3.h"
#include "library/print/printprompts.h"
#include "library/util/keptnews.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/os/console.h"

namespace {

constexpr double kDefaultRowHt = 43;
constexpr double kDefaultPt = 20.32;
constexpr double kCourier12Pitch = 25.41;

// The fill densities of boxes, frames and bars: {name, area pattern}.
std::vector<std::pair<std::string, int>> FillTable() {
  return {{"NOSHADE", 65536}, {"HALFTONE", 1010}, {"SOLID", 0},        {"DENSE1", 1000},    {"DENSE2", 1001},
          {"DENSE3", 1002},   {"DENSE4", 1003},   {"DENSE5", 1004},    {"DENSE6", 1005},    {"DENSE7", 1006},
          {"DENSE8", 1007},   {"VERT", 131073},   {"HORIZ", 131072},   {"HATCH", 131076},   {"DIAGHATCH", 131077},
          {"DIAG1", 131075},  {"DIAG2", 1008},    {"DIAG3", 131074},   {"DIAG4", 1009}};
}

}  // namespace

// A logical counts as it stands. Text is on when it starts with "ON" in either case, so "on" and
// "Only" both switch on, while "off", a number or NIL switches off.
bool SwitchOn(const rt::Value& cMode) {
  if (cMode.isLogical()) return cMode.logical();
  return cMode.isText() && rt::Upper(cMode.text()).starts_with("ON");
}

// A device without a name after opening sets lInitErr. The object still exists then, and create()
// builds no surface. The message comes up unless lShowErrMsg is false.
kpcPrn3::kpcPrn3(const rt::Value& cPrinterName, const rt::Value& lShowErrMsg, const rt::Value& oOwner,
                 const rt::Value& lDevFlag) {
  RT_PROC("kpcPrn3:Init");
  lDev = lDevFlag.logicalOr(false);
  GuiPrinter::create(cPrinterName.textOr(""));
  lInitErr = devName().isNil();
  if (lInitErr && lShowErrMsg.logicalOr(true)) {
    print::CurrentPrompts().message({"Printer Not Initialized", "Notify System Administrator"}, oOwner);
  }
}

// The paper array counts from 1 and aSize from 0, hence the shift by one. The drawing area is the
// span between two corners: with aSize[2] at 10 and aSize[4] at 2090, nPgWd is 2080. The new
// surface has been given no font, so both callers set one right after.
void kpcPrn3::buildSurface() {
  const rt::Value size = paperSize();
  for (size_t i = 0; i < aSize.size(); ++i) aSize[i] = size.array()->get(i + 1).numOr(0);
  nPgWd = aSize[4] - aSize[2];
  nPgHt = aSize[5] - aSize[3];
  oPS = std::make_shared<rt::GuiPresSpace>();
  oPS->create(device(), nPgWd, nPgHt);
}

void kpcPrn3::create() {
  RT_PROC("kpcPrn3:create");
  // Without a printer there is no paper: the engine keeps no surface and
  // every later drawing call does nothing.
  if (!lInitErr) {
    buildSurface();
    oFont = std::make_shared<rt::GuiFont>();
    oFont->create("12.Courier New");
    oPS->setFont(oFont);
  }
  lDoc = false;
  nTopMar = 0;
  nLeftMar = 0;
  nRowHt = kDefaultRowHt;
  nPage = 1;
  nCodePage = rt::Value(1);
  lAscii = false;
  cBold = cItal = cUnder = "off";
  qRow = 0;
  nPtPos = 0;
  // A value set before create() is kept, and decides on the next line whether nPt starts at the
  // pitch of the 12 point font or at the default.
  if (lAutoPt.isNil()) lAutoPt = rt::Value(false);
  nPt = lAutoPt.logicalOr(false) ? kCourier12Pitch : kDefaultPt;
  nQpt = kCourier12Pitch;
  nLpt = kCourier12Pitch;
  aFills = FillTable();
}

// The surface is let go before the base class closes the device it was created on.
void kpcPrn3::destroy() {
  RT_PROC("kpcPrn3:destroy");
  oPS.reset();
  oFont.reset();
  aFills.clear();
  lDoc = false;
  GuiPrinter::destroy();
}

bool kpcPrn3::startDoc(const rt::Value& cJobName) {
  RT_PROC("kpcPrn3:startDoc");
  if (!ready()) return false;
  lDoc = true;
  // Kept because orient() has to start the job again under the same name.
  jobName_ = cJobName.textOr("");
  return GuiPrinter::startDoc(jobName_);
}

bool kpcPrn3::endDoc() {
  RT_PROC("kpcPrn3:endDoc");
  if (!ready()) return false;
  lDoc = false;
  if (!GuiPrinter::endDoc()) return false;
  // A file in a folder is easily lost: the user learns where it went.
  if (const std::string file = lastPdfFile(); !file.empty()) {
    print::CurrentPrompts().inform({"Printed to the file", file}, messageOwner());
    util::KeepIfEnding({"Printed to the file", file});  // the box is cancelled while the program's end waits
  }
  return true;
}

// In ASCII mode a form feed goes to the console and row and column return to 0. That branch comes
// before ready(), so it needs no printer.
bool kpcPrn3::newPage() {
  RT_PROC("kpcPrn3:newPage");
  if (lAscii) {
    rt::QQOut({rt::Value("\f")});
    nPage += 1;
    rt::SetPrc(0, 0);
    return true;
  }
  if (!ready()) return false;
  const bool ok = GuiPrinter::newPage();
  nPage += 1;
  setQprc(rt::Value(0), rt::Value(0));
  return ok;
}

// A flag that matches the current orientation returns early, so a running job is not split for
// nothing: "land" at 1 gives 2, but at 2 changes nothing. Otherwise the job is ended, the surface
// rebuilt to the turned paper, and the job started again.
void kpcPrn3::orient(const rt::Value& cFlag) {
  RT_PROC("kpcPrn3:orient");
  if (!ready() || !cFlag.isText()) return;
  const std::string flag = rt::Upper(cFlag.text());
  const int current = setOrientation().intOr(1);
  int wanted = 0;
  if (flag == "LAND" && current == 1) wanted = 2;
  if (flag == "PORT" && current == 2) wanted = 1;
  if (wanted == 0) return;
  const bool restart = lDoc;
  // The base class is called directly, so lDoc stays true across the restart and no box about a
  // printed file appears in between.
  if (restart) GuiPrinter::endDoc();
  setOrientation(rt::Value(wanted));
  const rt::gfx::FontAttributes font = oFont->spec();
  buildSurface();
  // The font is made again for the new surface. useFont() leaves the pitches and the recorded
  // style switches alone, so they carry over.
  useFont(font.family, font.pointSize, font.bold, font.italic, font.underscore, false);
  qRow = 0;
  nPtPos = 0;
  if (restart) GuiPrinter::startDoc(jobName_);
}

// Without a number the margin is only read.
double kpcPrn3::setLeftMar(const rt::Value& nVal) {
  const double old = nLeftMar;
  if (!lAscii && nVal.isNumber()) nLeftMar = nVal.num();
  return old;
}

double kpcPrn3::setTopMar(const rt::Value& nHt) {
  const double old = nTopMar;
  if (!lAscii && nHt.isNumber()) nTopMar = nHt.num();
  return old;
}

// Unlike the margins, a call without a number does not just read: it puts the default height back.
double kpcPrn3::setRowHt(const rt::Value& nHt) {
  const double old = nRowHt;
  if (!lAscii) nRowHt = nHt.isNumber() ? nHt.num() : kDefaultRowHt;
  return old;
}

// Without nVal, nPt returns to its default, while a missing nQval or nLval leaves its pitch alone.
// setPt(NIL, 15.25) gives nPt 20.32 and nQpt 15.25, with nLpt unchanged.
double kpcPrn3::setPt(const rt::Value& nVal, const rt::Value& nQval, const rt::Value& nLval) {
  const double old = nPt;
  nPt = nVal.isNumber() ? nVal.num() : kDefaultPt;
  if (nQval.isNumber()) nQpt = nQval.num();
  if (nLval.isNumber()) nLpt = nLval.num();
  return old;
}
