/*
 * Runs print jobs along two paths. A queue job paints straight onto a QPrinter through target_ and
 * painter_. A PDF job, used for the PDF printer or whenever a print file is set, collects display
 * lists per page in pdfPages_; only endJob() renders them, in memory, and writes the file in one
 * go, so an abandoned job leaves nothing on disk. The job calls run in the order startJob(),
 * newPage() between pages, then endJob() or abandonJob().
 */
#include "runtime/print/printerdevice_qt.h"

#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "runtime/graphics/render_qt.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/filereplacer.h"

namespace rt::print {

namespace {

constexpr int kPdfResolution = 1200;
// A file has no printable area of its own. It gets the quarter inch a desktop
// printer keeps free on every side, so that the report, the preview's margin
// frame and the file agree, and a report printed from the file keeps its edges.
constexpr double kPdfMarginPoints = 18;
// Numbers tried for a job name before the job gives up on the folder.
constexpr int kMostNumberedFiles = 10000;

// Job names become file names: keep them to one harmless name in the folder.
QString SafeFileName(const QString& jobName) {
  QString name;
  // Dots and slashes become underscores too, so a name cannot lead out of the folder: "a/b.c"
  // gives "a_b_c". A blank name falls back to "print".
  for (const QChar c : jobName.trimmed()) {
    name += (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
                ? c
                : QLatin1Char('_');
  }
  return name.isEmpty() ? QStringLiteral("print") : name;
}

// The file of the job's `number`th use of its name: "name.pdf", "name-2.pdf", ...
QString NumberedPdfFile(const QString& folder, const QString& jobName, int number) {
  const QString base = SafeFileName(jobName);
  return QDir(folder).filePath(number == 1 ? base + QStringLiteral(".pdf")
                                           : base + QStringLiteral("-%1.pdf").arg(number));
}

bool CanWriteIn(const QString& folder) {
  // Creating a file in a folder takes both write and search permission on it.
  return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QPrinter::DuplexMode DuplexFor(int duplex) {
  switch (duplex) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
  }
}

}  // namespace

PrinterDevice::PrinterDevice(bool pdf, QString queue, QString folder)
    : pdf_(pdf),
      queue_(std::move(queue)),
      folder_(std::move(folder)),
      layout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
      resolution_(kPdfResolution) {}

PrinterDevice::~PrinterDevice() { abandonJob(); }  // a job left open leaves no file

std::unique_ptr<PrinterDevice> PrinterDevice::ForQueue(const QString& queue) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
  if (info.isNull()) return nullptr;
  std::unique_ptr<PrinterDevice> device(new PrinterDevice(false, info.printerName(), QString()));
  // This printer exists only to read the queue's default layout and resolution; startQueue() makes
  // the one that prints.
  QPrinter printer(info, QPrinter::HighResolution);
  device->layout_ = printer.pageLayout();
  device->resolution_ = printer.resolution();
  return device;
}

std::unique_ptr<PrinterDevice> PrinterDevice::ForPdf(const QString& folder) {
  std::unique_ptr<PrinterDevice> device(new PrinterDevice(true, QString(), folder));
  const QMarginsF margins(kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints);
  device->layout_ = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Point);
  return device;
}

// The size covers the printable area only. At 1200 dpi an 18-point margin takes 18 / 72 * 1200 =
// 300 pixels off its side.
int PrinterDevice::widthPixels() const { return layout_.paintRectPixels(resolution_).width(); }
int PrinterDevice::heightPixels() const { return layout_.paintRectPixels(resolution_).height(); }

// target_ is set only in a queue job. A PDF page keeps the layout copied when it was begun, so a
// change there shows from the next newPage() on.
void PrinterDevice::setLayout(const QPageLayout& layout) {
  layout_ = layout;
  if (target_) target_->setPageLayout(layout_);
}

void PrinterDevice::setResolution(int dpi) {
  // Fixed during a job, because the page size in pixels is derived from it.
  if (dpi > 0 && !inJob()) resolution_ = dpi;
}

bool PrinterDevice::startJob(const QString& name) {
  if (inJob()) return false;
  flushSpaces();  // drawing from before the job belongs to no page: dropped
  lastFile_.clear();
  const bool started = pdf_ || !settings_.printFile.isEmpty() ? startPdf(name) : startQueue(name);
  // startQueue() fills both members before begin() can fail, so a refused job has to clear them.
  // The painter goes first, as it must not outlive the device it paints on.
  if (!started) {
    painter_.reset();
    target_.reset();
  }
  return started;
}

bool PrinterDevice::startPdf(const QString& name) {
  const QString folder = settings_.printFile.isEmpty() ? folder_ : QFileInfo(settings_.printFile).absolutePath();
  // Checked now so that an unwritable folder is reported before the program draws its pages, not
  // at the end of the job.
  if (!CanWriteIn(folder)) return false;
  pdfName_ = name;
  // The first page exists from the start; renderPdf() relies on there being at least one.
  pdfPages_.emplace(1, PdfPage{layout_, {}});
  return true;
}

bool PrinterDevice::startQueue(const QString& name) {
  auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(queue_), QPrinter::HighResolution);
  printer->setResolution(resolution_);
  printer->setFullPage(false);
  printer->setPageLayout(layout_);
  printer->setDocName(name);
  // Copies and collation are taken over here, when a queue job starts; a PDF job reads them only
  // in renderPdf(), at its end.
  printer->setCopyCount(std::max(1, settings_.copies));
  printer->setCollateCopies(settings_.collate);
  printer->setColorMode(settings_.color ? QPrinter::Color : QPrinter::GrayScale);
  printer->setDuplex(DuplexFor(settings_.duplex));
  // Bin 0 leaves Qt's choice alone. Trays count from 1 and Qt's sources from 0, so bin 2 becomes
  // source 1.
  if (settings_.paperBin > 0) printer->setPaperSource(static_cast<QPrinter::PaperSource>(settings_.paperBin - 1));
  target_ = std::move(printer);
  painter_.emplace();
  return painter_->begin(target_.get());
}

void PrinterDevice::present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort& viewPort) {
  if (!pdfPages_) {
    PaintDevice::present(std::move(list), viewPort);
  } else if (list) {
    // The list is kept alive until the job ends, since nothing is drawn before then. A null list
    // is dropped.
    pdfPages_->back().batches.push_back({std::move(list), viewPort});
  }
}

bool PrinterDevice::newPage() {
  if (!inJob()) return false;
  // Flushed before the page changes, so that pending drawing lands on the page being ended.
  flushSpaces();
  if (pdfPages_) {
    pdfPages_->push_back({layout_, {}});
    return true;
  }
  return target_->newPage();
}

bool PrinterDevice::endJob() {
  if (!inJob()) return false;
  flushSpaces();
  if (pdfPages_) {
    const std::optional<QByteArray> bytes = renderPdf();
    // The order matters: the final question is asked only once rendering has succeeded, and the
    // file is written only after a yes.
    const bool ok = bytes && goesOn(true) && writePdf(*bytes);
    pdfPages_.reset();
    return ok;
  }
  if (!goesOn(true)) {
    abandonJob();
    return false;
  }
  bool ok = painter_->end();
  painter_.reset();
  // The printer's state is read after the painter has ended, as sending the job may fail there,
  // and before target_ is released.
  if (auto* printer = dynamic_cast<QPrinter*>(target_.get())) ok = ok && printer->printerState() != QPrinter::Error;
  target_.reset();
  return ok;
}

void PrinterDevice::abandonJob() {
  pdfPages_.reset();
  // Aborting has to come before the painter is destroyed: that would end the painting normally and
  // let the job print. Without a job nothing here has any effect.
  if (auto* printer = dynamic_cast<QPrinter*>(target_.get()); printer && painter_ && painter_->isActive())
    printer->abort();
  painter_.reset();
  target_.reset();
}

std::optional<QByteArray> PrinterDevice::renderPdf() const {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(resolution_);
  writer.setTitle(pdfName_);
  writer.setCreator(QStringLiteral("Varnholt"));
  // Collated copies repeat the whole job; others repeat each page in turn.
  const int copies = std::max(1, settings_.copies);
  // With two copies of pages A and B the order is A B A B when collated and A A B B otherwise.
  std::vector<const PdfPage*> order;
  for (int outer = 0; outer < (settings_.collate ? copies : 1); ++outer) {
    for (const PdfPage& page : *pdfPages_) order.insert(order.end(), settings_.collate ? 1 : copies, &page);
  }
  // The writer opens its first page when the painter begins, so the layout must be set before
  // that; for later pages it is set before newPage().
  writer.setPageLayout(order.front()->layout);
  QPainter painter(&writer);
  for (size_t i = 0; i < order.size(); ++i) {
    // Leaving here drops the half-made document with the local buffer.
    if (!goesOn(false)) return std::nullopt;
    if (i > 0) {
      writer.setPageLayout(order[i]->layout);
      writer.newPage();
    }
    for (const Batch& batch : order[i]->batches) gfx::Render(painter, *batch.list, batch.viewPort);
  }
  // The document is complete only after end(), which must therefore precede reading the buffer.
  painter.end();
  return buffer.data();
}

bool PrinterDevice::writePdf(const QByteArray& bytes) {
  const std::string_view data(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!settings_.printFile.isEmpty()) {
    // The result tests true on failure. An existing print file is replaced, whereas the numbered
    // files below are only ever created new.
    if (os::ReplaceWholeFile(QFile::encodeName(settings_.printFile).toStdString(), data)) return false;
    lastFile_ = settings_.printFile;
    return true;
  }
  for (int number = 1; number <= kMostNumberedFiles; ++number) {
    const QString file = NumberedPdfFile(folder_, pdfName_, number);
    const os::ReplaceFailure failure = os::WriteNewFile(QFile::encodeName(file).toStdString(), data);
    if (!failure) {
      lastFile_ = file;
      return true;
    }
    // Only a taken name moves on to the next number: with "Report.pdf" and "Report-2.pdf" present,
    // the job becomes "Report-3.pdf". Other failures would repeat for each number, so they end the
    // search.
    if (failure.code != os::winerr::kFileExists) return false;
  }
  return false;
}

}  // namespace rt::print
