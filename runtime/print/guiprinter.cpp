/*
 * Gives the program a numeric, NIL-aware face over one PrinterDevice, which holds the page layout,
 * the job settings and the running job. create() must succeed first: with no device the setters
 * answer NIL and the job calls false. Most setters go through Setting(), which reads the old value
 * before applying a new one. Since the settings live in the device, opening a printer again starts
 * from that device's defaults; only the font mode stays with this object.
 */
#include "runtime/print/guiprinter.h"

#include <QPageSize>
#include <QString>
#include <array>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/graphics/text_qt.h"
#include "runtime/os/filename_qt.h"
#include "runtime/print/printerdevice_qt.h"
#include "runtime/print/printers.h"

namespace rt {

namespace {

// Pairs a form number with Qt's page size. Numbers and sizes are both unique in the table, so it
// can be searched either way.
struct Form {
  int number;
  QPageSize::PageSizeId id;
};

constexpr std::array kForms{
    Form{1, QPageSize::Letter}, Form{5, QPageSize::Legal}, Form{7, QPageSize::Executive}, Form{8, QPageSize::A3},
    Form{9, QPageSize::A4},     Form{11, QPageSize::A5},   Form{13, QPageSize::B5},
};

// Reads the setting, then sets it from `value` unless NIL.
template <class Get, class Set>
Value Setting(const Value& value, Get get, Set set) {
  // Read before `set` runs, or the caller would get the new value back. `set` checks the range
  // itself and may ignore the value.
  Value previous = get();
  if (!value.isNil()) set(value);
  return previous;
}

// Millimetres to whole tenths; a half tenth rounds up whatever the binary
// error of the margin arithmetic (6.35 mm may come out as 6.34999...).
Value Tenths(double millimetres) {
  // For 6.34999999 mm the inner round gives 63500, then 63.5, and lround gives 64. Rounding
  // 63.4999999 directly would give 63.
  return Value(static_cast<long long>(std::lround(std::round(millimetres * 10000) / 1000)));
}

}  // namespace

GuiPrinter::GuiPrinter() = default;

GuiPrinter::~GuiPrinter() { destroy(); }

std::shared_ptr<gfx::Device> GuiPrinter::device() const { return device_; }

std::vector<std::string> GuiPrinter::list() const { return print::InstalledPrinters(); }

// The old printer is closed before the new name is looked up, so a failed create() leaves no
// printer open, not the previous one.
bool GuiPrinter::create(std::string_view name) {
  destroy();
  const std::string wanted = name.empty() ? print::DefaultPrinter() : std::string(name);
  if (wanted == print::kPdfPrinterName) {
    device_ = print::PrinterDevice::ForPdf(os::QtNativeName(print::PdfFolder()));
  } else {
    device_ = print::PrinterDevice::ForQueue(ToQString(wanted));
  }
  return device_ != nullptr;
}

void GuiPrinter::destroy() {
  // The job must be ended here explicitly: the device's own destructor abandons an open job, and
  // its pages would be lost.
  if (device_ && device_->inJob()) device_->endJob();
  device_.reset();
}

Value GuiPrinter::devName() const {
  if (!device_) return Value();
  // A PDF device has an empty queue name, so its fixed name is returned instead.
  return device_->isPdf() ? Value(std::string(print::kPdfPrinterName)) : Value(FromQString(device_->queue()));
}

// Qt measures from the top, so the vertical edges are subtracted from the paper height. An A4
// portrait page with 6.35 mm margins gives {2100, 2970, 64, 64, 2037, 2907}: the lower edge is 297
// - 290.65 = 6.35 mm, the upper one 297 - 6.35 = 290.65 mm.
Value GuiPrinter::paperSize() const {
  if (!device_) return Value();
  const QPageLayout& layout = device_->layout();
  const QRectF full = layout.fullRect(QPageLayout::Millimeter);
  const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
  // Printable area measured from the lower-left corner of the paper.
  return Value(NewArray({Tenths(full.width()), Tenths(full.height()), Tenths(paint.left()),
                         Tenths(full.height() - paint.bottom()), Tenths(paint.right()),
                         Tenths(full.height() - paint.top())}));
}

Value GuiPrinter::setOrientation(const Value& orientation) {
  if (!device_) return Value();
  return Setting(
      orientation, [&] { return Value(device_->layout().orientation() == QPageLayout::Landscape ? 2 : 1); },
      [&](const Value& v) {
        const int n = v.intOr(0);
        if (n != 1 && n != 2) return;
        // The layout is changed as a copy and handed back through setLayout(), which also passes
        // it to a queue job in progress.
        QPageLayout layout = device_->layout();
        layout.setOrientation(n == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        device_->setLayout(layout);
      });
}

Value GuiPrinter::setNumCopies(const Value& copies) {
  if (!device_) return Value();
  return Setting(
      copies, [&] { return Value(device_->settings().copies); },
      [&](const Value& v) {
        // Zero and negative counts are ignored; the fallback 0 makes a value without a number fail
        // the same test.
        if (v.intOr(0) >= 1) device_->settings().copies = v.intOr(1);
      });
}

int GuiPrinter::numCopies() const { return device_ ? device_->settings().copies : 1; }

Value GuiPrinter::setPaperBin(const Value& bin) {
  if (!device_) return Value();
  return Setting(
      bin, [&] { return Value(device_->settings().paperBin); },
      [&](const Value& v) {
        // The fallback is -1 here because 0 is a valid bin.
        if (v.intOr(-1) >= 0) device_->settings().paperBin = v.intOr(0);
      });
}

Value GuiPrinter::setResolution(const Value& dpi) {
  if (!device_) return Value();
  // The range check is in the device, which ignores values below 1 and any change during a job.
  return Setting(
      dpi, [&] { return Value(device_->resolution()); }, [&](const Value& v) { device_->setResolution(v.intOr(0)); });
}

Value GuiPrinter::setCollationMode(const Value& mode) {
  if (!device_) return Value();
  return Setting(
      mode, [&] { return Value(device_->settings().collate ? 1 : 0); },
      [&](const Value& v) {
        // As 0 means off, the fallback has to lie outside the range, or a value without a number
        // would switch collation off.
        const int n = v.intOr(-1);
        if (n == 0 || n == 1) device_->settings().collate = n == 1;
      });
}

Value GuiPrinter::setColorMode(const Value& mode) {
  if (!device_) return Value();
  return Setting(
      mode, [&] { return Value(device_->settings().color ? 2 : 1); },
      [&](const Value& v) {
        const int n = v.intOr(0);
        if (n == 1 || n == 2) device_->settings().color = n == 2;
      });
}

Value GuiPrinter::setDuplexMode(const Value& mode) {
  if (!device_) return Value();
  return Setting(
      mode, [&] { return Value(device_->settings().duplex); },
      [&](const Value& v) {
        const int n = v.intOr(0);
        if (n >= 1 && n <= 3) device_->settings().duplex = n;
      });
}

Value GuiPrinter::setFontMode(const Value& mode) {
  if (!device_) return Value();
  // Fonts are always drawn as outlines here; the mode is kept for the program.
  return Setting(
      mode, [&] { return Value(fontMode_); }, [&](const Value& v) { fontMode_ = v.intOr(fontMode_); });
}

Value GuiPrinter::setFormSize(const Value& form) {
  if (!device_) return Value();
  return Setting(
      form,
      [&] {
        const QPageSize::PageSizeId id = device_->layout().pageSize().id();
        for (const Form& f : kForms) {
          if (f.id == id) return Value(f.number);
        }
        // The current page size has no number in the table.
        return Value(0);
      },
      [&](const Value& v) {
        for (const Form& f : kForms) {
          if (f.number != v.intOr(0)) continue;
          QPageLayout layout = device_->layout();
          // The present margins are passed as the minimum margins for the new size. A form number
          // not in the table never gets here, so the layout stays as it was.
          layout.setPageSize(QPageSize(f.id), layout.margins());
          device_->setLayout(layout);
        }
      });
}

Value GuiPrinter::setPrintFile(const Value& file) {
  if (!device_) return Value();
  return Setting(
      file, [&] { return Value(os::FromQtFileName(device_->settings().printFile)); },
      [&](const Value& v) {
        // An empty text is accepted and clears the print file: the next job goes to the queue, or
        // to a numbered file in the PDF folder.
        if (v.isText()) device_->settings().printFile = os::ToQtFileName(AllTrim(v.text()));
      });
}

bool GuiPrinter::startDoc(std::string_view jobName) {
  return device_ && device_->startJob(ToQString(jobName));
}

bool GuiPrinter::newPage() { return device_ && device_->newPage(); }

bool GuiPrinter::endDoc() { return device_ && device_->endJob(); }

void GuiPrinter::abandonDoc() {
  if (device_) device_->abandonJob();
}

// The callback is handed to the device and not kept here, so it must be set after create(), and
// again after each later create().
void GuiPrinter::setJobGoOn(JobGoOn goOn) {
  if (device_) device_->setGoOn(std::move(goOn));
}

std::string GuiPrinter::lastPdfFile() const { return device_ ? os::FromQtFileName(device_->lastFile()) : std::string(); }

}  // namespace rt
