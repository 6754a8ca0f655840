// A printer as the program uses it: opened by name, asked for its paper,
// given its job settings, and driven through jobs and pages. Presentation
// spaces draw on device().
//
// Settings are numbers: orientation 1 portrait, 2 landscape; collation 0 off,
// 1 on; colour 1 monochrome, 2 colour; duplex 1 one-sided, 2 long edge,
// 3 short edge; form size 1 Letter, 5 Legal, 7 Executive, 8 A3, 9 A4, 11 A5,
// 13 B5; paper bin 0 automatic or the tray number; resolution in dots per
// inch; print file a file name (empty: print on the device). Each set...
// method called with NIL only reads; given a value it sets, and either way
// returns the value in force before. A value it cannot take leaves the
// setting unchanged.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/graphics/device.h"

namespace rt {

namespace print {
class PrinterDevice;
}

class GuiPrinter : public Object {
 public:
  GuiPrinter();
  ~GuiPrinter() override;
  std::string className() const override { return "GuiPrinter"; }

  // The printers that can be opened, the PDF printer last.
  std::vector<std::string> list() const;

  // Opens printer `name` (empty: the default printer). An unknown name
  // leaves the printer closed, devName() NIL, and returns false.
  bool create(std::string_view name = {});
  // Ends a job left open and closes the printer.
  void destroy();
  // The name of the open printer, NIL when none is open.
  Value devName() const;
  // {paper width, paper height, printable left, bottom, right, top} in
  // 0.1 mm for the current orientation; NIL when no printer is open.
  Value paperSize() const;
  // The device presentation spaces draw on; null when none is open.
  std::shared_ptr<gfx::Device> device() const;

  Value setOrientation(const Value& orientation = Value());
  Value setNumCopies(const Value& copies = Value());
  Value setPaperBin(const Value& bin = Value());
  Value setResolution(const Value& dpi = Value());
  Value setCollationMode(const Value& mode = Value());
  Value setColorMode(const Value& mode = Value());
  Value setDuplexMode(const Value& mode = Value());
  Value setFontMode(const Value& mode = Value());
  Value setFormSize(const Value& form = Value());
  Value setPrintFile(const Value& file = Value());
  int numCopies() const;

  // Starts a print job, named `jobName` when given. False when no printer
  // is open, a job is already running or the device refuses.
  bool startDoc(std::string_view jobName = {});
  // Ends the page and starts the next. False outside a job.
  bool newPage();
  // Ends the job; false when there was none, it failed, or the job's go-on
  // said no (such a job leaves no file).
  bool endDoc();
  // Drops the job in progress: a PDF job leaves no file, a queue job is
  // aborted. Nothing outside a job.
  void abandonDoc();
  // Asked while a job ends: with false between the pages of a PDF file
  // being made, whether the job is still wanted; with true once, just
  // before its file goes in place (or a queue job is sent), whether it is
  // to go: a true answer then is final. Empty: always.
  using JobGoOn = std::function<bool(bool last)>;
  void setJobGoOn(JobGoOn goOn);

  // The PDF file the last job went to, as a program name; "" when it went to
  // a print queue or wrote no file.
  std::string lastPdfFile() const;

 private:
  std::shared_ptr<print::PrinterDevice> device_;
  int fontMode_ = 1;
  int formSize_ = 9;
};

}  // namespace rt
