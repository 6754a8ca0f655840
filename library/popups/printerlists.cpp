/*
 * Looks up the machine's printers and fonts through three callbacks that can be replaced as a set.
 * Each public function copies the set in force once and calls it inside a guarded section. Results
 * live outside that section, so what was assigned before an error is still there when the function
 * returns.
 */
#include "library/popups/printerlists.h"

#include <memory>

#include "library/data/guarded.h"
#include "library/util/replaceable.h"
#include "runtime/core/array.h"
#include "runtime/core/arrays.h"
#include "runtime/core/callstack.h"
#include "runtime/core/compare.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/print/guiprinter.h"

namespace popups {
namespace {

constexpr double kLetterWidth = 2159;  // 0.1 mm
constexpr double kLetterHeight = 2794;

PrinterDevice RuntimePrinter() {
  PrinterDevice device;
  device.printers = [] { return rt::GuiPrinter().list(); };
  device.openDefault = [] {
    rt::GuiPrinter printer;
    printer.create();
    std::string name = printer.devName().textOr(" ");
    printer.destroy();
    return name;
  };
  // The presentation space is made on the printer's device, so the printer is created first and
  // the three objects are destroyed in reverse order.
  device.defaultFonts = [] {
    rt::GuiPrinter printer;
    printer.create();
    rt::GuiPresSpace space;
    space.create(printer.device(), kLetterWidth, kLetterHeight);
    rt::GuiFont font;
    std::vector<PrinterFont> fonts;
    for (const auto& offered : font.list()) fonts.push_back({offered->compoundName(), offered->vector(), offered->generic()});
    font.create("12.Arial");
    font.destroy();
    space.destroy();
    printer.destroy();
    return fonts;
  };
  return device;
}

util::Replaceable<PrinterDevice>& Installed() {
  static util::Replaceable<PrinterDevice> device(RuntimePrinter());
  return device;
}

}  // namespace

PrinterDevice CurrentPrinterDevice() { return Installed().get(); }

PrinterDevice SetPrinterDevice(PrinterDevice device) { return Installed().set(std::move(device)); }

}  // namespace popups

bool kpGetPrn(rt::Value& cDefPrn, rt::Value& aPrns) {
  RT_PROC("KPGETPRN");
  cDefPrn = " ";
  aPrns = rt::Value(rt::NewArray());
  bool found = false;
  const popups::PrinterDevice device = popups::CurrentPrinterDevice();
  data::RunGuarded([&] {
    std::vector<rt::Value> names;
    for (const std::string& name : device.printers()) names.emplace_back(name);
    // Stored before the default printer is opened: if opening it fails, the caller still gets the
    // list, with false as the result.
    aPrns = rt::Value(rt::NewArray(std::move(names)));
    if (aPrns.array()->empty()) return;
    cDefPrn = device.openDefault();
    found = !rt::Empty(cDefPrn);
  });
  return found;
}

rt::Value kpGetFonts() {
  RT_PROC("KPGETFONTS");
  auto result = rt::NewArray();
  const popups::PrinterDevice device = popups::CurrentPrinterDevice();
  data::RunGuarded([&] {
    if (device.printers().empty()) return;
    std::vector<popups::PrinterFont> fonts = device.defaultFonts();
    auto listed = rt::NewArray();
    for (const popups::PrinterFont& font : fonts) {
      if (!font.vector || !font.generic) continue;
      const rt::Value name(font.compoundName);
      bool known = false;
      // Names are compared with those already kept, in the device's order, so the first of several
      // equal names stays.
      for (const rt::Value& entry : listed->items) known = known || rt::Equal(entry, name);
      if (!known) listed->items.push_back(name);
    }
    rt::ASort(*listed);
    // Handed over only when complete and sorted; an error on the way leaves the result empty, not
    // half filled.
    result = listed;
  });
  return rt::Value(result);
}
