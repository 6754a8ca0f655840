#include "runtime/print/printerdevice_qt.h"

#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace rt::print {

namespace {

constexpr int kPdfResolution = 1200;

// Job names become file names: keep them to one harmless name in the folder.
QString SafeFileName(const QString& jobName) {
  QString name;
  for (const QChar c : jobName.trimmed()) {
    name += (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
                ? c
                : QLatin1Char('_');
  }
  return name.isEmpty() ? QStringLiteral("print") : name;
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

PrinterDevice::~PrinterDevice() {
  // A job left open is abandoned: its file is not put in place.
  painter_.reset();
  target_.reset();
}

std::unique_ptr<PrinterDevice> PrinterDevice::ForQueue(const QString& queue) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
  if (info.isNull()) return nullptr;
  std::unique_ptr<PrinterDevice> device(new PrinterDevice(false, info.printerName(), QString()));
  QPrinter printer(info, QPrinter::HighResolution);
  device->layout_ = printer.pageLayout();
  device->resolution_ = printer.resolution();
  return device;
}

std::unique_ptr<PrinterDevice> PrinterDevice::ForPdf(const QString& folder) {
  return std::unique_ptr<PrinterDevice>(new PrinterDevice(true, QString(), folder));
}

int PrinterDevice::widthPixels() const { return layout_.paintRectPixels(resolution_).width(); }
int PrinterDevice::heightPixels() const { return layout_.paintRectPixels(resolution_).height(); }

void PrinterDevice::setLayout(const QPageLayout& layout) {
  layout_ = layout;
  if (target_) target_->setPageLayout(layout_);
}

void PrinterDevice::setResolution(int dpi) {
  if (dpi > 0 && !inJob()) resolution_ = dpi;
}

QString PrinterDevice::pdfFileFor(const QString& jobName) const {
  if (!settings_.printFile.isEmpty()) return settings_.printFile;
  return QDir(folder_).filePath(SafeFileName(jobName) + QStringLiteral(".pdf"));
}

bool PrinterDevice::startJob(const QString& name) {
  if (inJob()) return false;
  flushSpaces();  // drawing from before the job belongs to no page: dropped
  const bool started = pdf_ || !settings_.printFile.isEmpty() ? startPdf(name) : startQueue(name);
  if (!started) {
    painter_.reset();
    target_.reset();
    file_.reset();
  }
  return started;
}

bool PrinterDevice::startPdf(const QString& name) {
  file_ = std::make_unique<QSaveFile>(pdfFileFor(name));
  if (!file_->open(QIODevice::WriteOnly)) return false;
  auto writer = std::make_unique<QPdfWriter>(file_.get());
  writer->setResolution(resolution_);
  writer->setPageLayout(layout_);
  writer->setTitle(name);
  writer->setCreator(QStringLiteral("Varnholt"));
  target_ = std::move(writer);
  painter_.emplace();
  return painter_->begin(target_.get());
}

bool PrinterDevice::startQueue(const QString& name) {
  auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(queue_), QPrinter::HighResolution);
  printer->setResolution(resolution_);
  printer->setFullPage(false);
  printer->setPageLayout(layout_);
  printer->setDocName(name);
  printer->setCopyCount(std::max(1, settings_.copies));
  printer->setCollateCopies(settings_.collate);
  printer->setColorMode(settings_.color ? QPrinter::Color : QPrinter::GrayScale);
  printer->setDuplex(DuplexFor(settings_.duplex));
  if (settings_.paperBin > 0) printer->setPaperSource(static_cast<QPrinter::PaperSource>(settings_.paperBin - 1));
  target_ = std::move(printer);
  painter_.emplace();
  return painter_->begin(target_.get());
}

bool PrinterDevice::newPage() {
  if (!inJob()) return false;
  flushSpaces();
  return target_->newPage();
}

bool PrinterDevice::endJob() {
  if (!inJob()) return false;
  flushSpaces();
  bool ok = painter_->end();
  painter_.reset();
  if (auto* printer = dynamic_cast<QPrinter*>(target_.get())) ok = ok && printer->printerState() != QPrinter::Error;
  target_.reset();
  if (file_) {
    ok = file_->commit() && ok;
    if (ok) lastFile_ = file_->fileName();
    file_.reset();
  }
  return ok;
}

}  // namespace rt::print
