/*
 * Turns the user's choice in the print dialog into a new engine or preview. The dialog's printer
 * object serves only as a source: its name opens the engine, its job settings are copied over, and
 * then it is destroyed.
 */
#include "library/print/printerdialog.h"

#include "library/print/kpcprv3.h"
#include "runtime/core/callstack.h"
#include "runtime/print/guiprintdialog.h"

std::shared_ptr<kpcPrn3> kpPdlg(const rt::Value& lPreview, const rt::Value& lShowErrMsg, const rt::Value& oOwner,
                                const rt::Value& lDev) {
  RT_PROC("kpPdlg");
  const std::shared_ptr<rt::GuiPrinter> chosen = rt::GuiPrintDialog().display();
  if (!chosen) return nullptr;
  const rt::Value name = chosen->devName();
  const rt::Value showErr = lShowErrMsg.isLogical() ? lShowErrMsg : rt::Value(true);
  std::shared_ptr<kpcPrn3> engine;
  if (lPreview.logicalOr(false)) {
    engine = std::make_shared<kpcPrv3>(name, showErr, oOwner, lDev);
  } else {
    engine = std::make_shared<kpcPrn3>(name, showErr, oOwner, lDev);
  }
  if (!engine->lInitErr) {
    using Setting = rt::Value (rt::GuiPrinter::*)(const rt::Value&);
    // Called with NIL, a setter returns the chosen printer's present value, which the same setter
    // then stores in the engine. One list of members therefore serves for both reading and
    // writing.
    for (Setting setting : {&rt::GuiPrinter::setNumCopies, &rt::GuiPrinter::setOrientation, &rt::GuiPrinter::setPaperBin,
                            &rt::GuiPrinter::setResolution, &rt::GuiPrinter::setCollationMode,
                            &rt::GuiPrinter::setColorMode, &rt::GuiPrinter::setDuplexMode, &rt::GuiPrinter::setFontMode,
                            &rt::GuiPrinter::setFormSize, &rt::GuiPrinter::setPrintFile}) {
      ((*engine).*setting)(((*chosen).*setting)(rt::Value()));
    }
  }
  // Must come after the loop, which still reads from this object.
  chosen->destroy();
  return engine;
}
