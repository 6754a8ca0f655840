#pragma once
// The machine's printers as the popups see them while it lives: the PDF
// printer alone, and the default.

#include <string>
#include <vector>

#include "library/popups/printerlists.h"

namespace client::testing {

class OnlyPdf {
 public:
  OnlyPdf() {
    popups::PrinterDevice device = popups::CurrentPrinterDevice();
    device.printers = [] { return std::vector<std::string>{"PDF"}; };
    device.openDefault = [] { return std::string("PDF"); };
    before_ = popups::SetPrinterDevice(device);
  }
  ~OnlyPdf() { popups::SetPrinterDevice(before_); }
  OnlyPdf(const OnlyPdf&) = delete;
  OnlyPdf& operator=(const OnlyPdf&) = delete;

 private:
  popups::PrinterDevice before_;
};

}  // namespace client::testing
