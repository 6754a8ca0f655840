// The device of a printer: a CUPS queue through Qt Print Support, or the PDF
// printer that writes each job to a file. Between startJob() and endJob()
// drawing handed over by presentation spaces goes onto the current page.
//
// A PDF job keeps its pages' drawing and writes the file when it ends: each
// page as often as the copies ask (collated: the whole job again and again),
// to a file of its own. A job name whose file is there already gets the next
// free number ("Stock report.pdf", "Stock report-2.pdf", ...); a print file
// set in the job settings is replaced instead.
#pragma once

#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/graphics/paintdevice_qt.h"

class QPagedPaintDevice;

namespace rt::print {

// What a job is printed with; set before the job starts.
struct JobSettings {
  int copies = 1;
  bool collate = false;
  bool color = true;
  int duplex = 1;       // 1 one-sided, 2 long edge, 3 short edge
  int paperBin = 0;     // 0: the printer's choice
  QString printFile;    // not empty: the job goes to this PDF file
};

class PrinterDevice : public gfx::PaintDevice {
 public:
  // A CUPS queue by its name.
  static std::unique_ptr<PrinterDevice> ForQueue(const QString& queue);
  // The PDF printer, A4 with 6.35 mm kept free on every side whatever the
  // paper; jobs are written to `folder`.
  static std::unique_ptr<PrinterDevice> ForPdf(const QString& folder);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  gfx::DeviceKind kind() const override { return pdf_ ? gfx::DeviceKind::Pdf : gfx::DeviceKind::Printer; }
  // The printable area of a page at the resolution in force.
  int widthPixels() const override;
  int heightPixels() const override;
  double dpiX() const override { return resolution_; }
  double dpiY() const override { return resolution_; }

  bool isPdf() const { return pdf_; }
  const QString& queue() const { return queue_; }
  const QPageLayout& layout() const { return layout_; }
  // Takes effect at the next page when a job is in progress.
  void setLayout(const QPageLayout& layout);
  int resolution() const { return resolution_; }
  void setResolution(int dpi);
  JobSettings& settings() { return settings_; }

  // Starts a job named `name`. False when the queue or file cannot be opened.
  bool startJob(const QString& name);
  // Finishes the page in progress and starts the next. False outside a job.
  bool newPage();
  // Finishes the job; the PDF file is put in place only now. False when no
  // job was in progress, it failed, or the go-on said no.
  bool endJob();
  // Drops the job in progress: a PDF job leaves no file, a queue job is
  // aborted.
  void abandonJob();
  // GuiPrinter::JobGoOn: asked between the pages of a PDF file being made
  // (false) and once before the job goes (true). Empty: always.
  void setGoOn(std::function<bool(bool last)> goOn) { goOn_ = std::move(goOn); }
  bool inJob() const { return painter_.has_value() || pdfPages_.has_value(); }
  // The file the last job went to; empty for a queue job or one that wrote
  // no file.
  const QString& lastFile() const { return lastFile_; }

  // A PDF job keeps the drawing for its pages; a queue draws it at once.
  void present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort& viewPort) override;

 protected:
  QPainter* activePainter() override { return painter_ ? &*painter_ : nullptr; }

 private:
  struct Batch {
    std::shared_ptr<const gfx::DisplayList> list;
    gfx::ViewPort viewPort;
  };
  struct PdfPage {
    QPageLayout layout;
    std::vector<Batch> batches;
  };

  PrinterDevice(bool pdf, QString queue, QString folder);
  bool startPdf(const QString& name);
  bool startQueue(const QString& name);
  // The job's PDF file: every page, each copy, in the order the copies ask;
  // none once the go-on says no between two pages.
  std::optional<QByteArray> renderPdf() const;
  // Asks the go-on; true without one.
  bool goesOn(bool last) const { return !goOn_ || goOn_(last); }
  // Writes the job's file; false when it cannot be written.
  bool writePdf(const QByteArray& bytes);

  bool pdf_;
  QString queue_;   // CUPS queue name, empty for the PDF printer
  QString folder_;  // PDF printer: where jobs are written
  QPageLayout layout_;
  int resolution_;
  JobSettings settings_;
  std::unique_ptr<QPagedPaintDevice> target_;   // queue job in progress
  std::optional<QPainter> painter_;             // queue job in progress
  std::optional<std::vector<PdfPage>> pdfPages_;  // PDF job in progress
  QString pdfName_;                             // PDF job in progress: its name
  QString lastFile_;
  std::function<bool(bool last)> goOn_;
};

}  // namespace rt::print
