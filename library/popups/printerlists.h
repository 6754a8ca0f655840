#pragma once
// The printers and printer fonts the machine offers (kpGetPrn, kpGetFonts).
// Each asks the printer device inside a guarded section: a runtime error
// there abandons the rest without a message, and the thread's error block in
// force before is put back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

// Sets cDefPrn to the default printer's name and aPrns to the installed
// printers (an array of texts, in the device's order); " " and {} first, and
// what was found before an error. True when printers are installed and the
// default one could be opened.
bool kpGetPrn(rt::Value& cDefPrn, rt::Value& aPrns);

// The compound names of the scalable fonts the default printer offers,
// each once (a name an earlier entry equals by "=" is left out), sorted;
// empty when no printer is installed or an error came.
rt::Value kpGetFonts();

namespace popups {

// A font as the printer device lists it.
struct PrinterFont {
  std::string compoundName;
  bool vector = true;
  bool generic = true;
};

// What the printer lists ask of the device; each may raise runtime errors.
struct PrinterDevice {
  std::function<std::vector<std::string>()> printers;     // installed printers
  std::function<std::string()> openDefault;              // the default printer's name once opened
  std::function<std::vector<PrinterFont>()> defaultFonts; // fonts of the default printer
};

// The device in force (the runtime's printer unless replaced).
PrinterDevice CurrentPrinterDevice();
// Puts `device` in force for every thread and returns the one before.
PrinterDevice SetPrinterDevice(PrinterDevice device);

}  // namespace popups
