/*
 * Turns the settings of an open printer into a proposal, puts it to a dialog backend and builds a
 * new GuiPrinter from the answer; the printer passed in is only read. Backend() picks the
 * installed replacement or a Qt dialog, under a mutex because threads may ask while another one
 * replaces it.
 */
#include "runtime/print/guiprintdialog.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <mutex>

#include "runtime/graphics/text_qt.h"
#include "runtime/os/filename_qt.h"
#include "runtime/print/guiprinter.h"
#include "runtime/print/printers.h"

namespace rt {

namespace print {

namespace {

// The Qt print dialog, run on the Qt thread; the asking thread waits.
class QtPrintDialogBackend : public PrintDialogBackend {
 public:
  std::optional<PrintChoice> ask(const PrintChoice& proposal) override {
    std::optional<PrintChoice> choice;
    auto show = [&] { choice = showDialog(proposal); };
    QCoreApplication* app = QCoreApplication::instance();
    // Without a QApplication the answer is the same as a cancel.
    if (!qobject_cast<QApplication*>(app)) return std::nullopt;  // no widgets here
    if (QThread::currentThread() == app->thread()) {
      show();
    } else {
      // The call blocks until the dialog closes, so `show` may capture locals by reference. On the
      // Qt thread itself a blocking queued call would deadlock, hence the direct call above.
      QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    }
    return choice;
  }

 private:
  static std::optional<PrintChoice> showDialog(const PrintChoice& proposal) {
    const bool pdf = proposal.printer == kPdfPrinterName;
    QPrinter printer(pdf ? QPrinterInfo() : QPrinterInfo::printerInfo(ToQString(proposal.printer)));
    if (pdf) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(os::ToQtFileName(proposal.printFile));
    }
    printer.setCopyCount(proposal.copies);
    printer.setCollateCopies(proposal.collate);
    printer.setPageOrientation(proposal.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    PrintChoice choice;
    // Read back from the printer, not from the proposal: the user may have switched between a
    // queue and a PDF file in the dialog.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
      choice.printer = kPdfPrinterName;
      choice.printFile = os::FromQtFileName(printer.outputFileName());
    } else {
      choice.printer = FromQString(printer.printerName());
    }
    choice.copies = printer.copyCount();
    choice.collate = printer.collateCopies();
    choice.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return choice;
  }
};

std::mutex backendMutex;
std::shared_ptr<PrintDialogBackend> backendOverride;

// The returned pointer shares ownership, so a backend replaced while its dialog is open lives
// until ask() returns. The lock is released before the dialog is shown.
std::shared_ptr<PrintDialogBackend> Backend() {
  std::lock_guard lock(backendMutex);
  if (backendOverride) return backendOverride;
  return std::make_shared<QtPrintDialogBackend>();
}

}  // namespace

void SetPrintDialogBackend(std::shared_ptr<PrintDialogBackend> backend) {
  std::lock_guard lock(backendMutex);
  backendOverride = std::move(backend);
}

}  // namespace print

std::shared_ptr<GuiPrinter> GuiPrintDialog::display(const std::shared_ptr<GuiPrinter>& printer) {
  print::PrintChoice proposal;
  // The set... methods called without a value below only read, so making the proposal changes
  // nothing.
  if (printer && !printer->devName().isNil()) {
    proposal.printer = printer->devName().text();
    proposal.copies = printer->numCopies();
    proposal.orientation = printer->setOrientation().intOr(1);
    proposal.collate = printer->setCollationMode().intOr(0) == 1;
    proposal.printFile = printer->setPrintFile().textOr("");
  } else {
    proposal.printer = print::DefaultPrinter();
  }
  const std::optional<print::PrintChoice> choice = print::Backend()->ask(proposal);
  if (!choice) return nullptr;
  auto chosen = std::make_shared<GuiPrinter>();
  // The new printer starts from its own defaults and takes over only what PrintChoice carries;
  // duplex, colour, paper bin and resolution are not copied from `printer`.
  if (!chosen->create(choice->printer)) return nullptr;
  chosen->setNumCopies(Value(choice->copies));
  chosen->setOrientation(Value(choice->orientation));
  chosen->setCollationMode(Value(choice->collate ? 1 : 0));
  if (!choice->printFile.empty()) chosen->setPrintFile(Value(choice->printFile));
  return chosen;
}

}  // namespace rt
