/*
 * Merges Qt's print queues with the built-in PDF printer, and keeps one process-wide folder
 * override that PdfFolder() consults afresh at each call.
 */
#include "runtime/print/printers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QPrinterInfo>
#include <mutex>

#include "runtime/graphics/text_qt.h"
#include "runtime/os/settings.h"

namespace rt::print {

namespace {

std::mutex folderMutex;
std::string folderSetting;  // empty: the settings file decides

}  // namespace

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQString(name));
  // Added unconditionally, so the list is never empty, even without a single queue.
  names.emplace_back(kPdfPrinterName);
  return names;
}

std::string DefaultPrinter() {
  const QString name = QPrinterInfo::defaultPrinterName();
  return name.isEmpty() ? std::string(kPdfPrinterName) : FromQString(name);
}

std::string PdfFolder() {
  {
    // Held only while the override is tested and copied; the settings lookup and directory
    // creation below run unlocked.
    std::lock_guard lock(folderMutex);
    if (!folderSetting.empty()) return folderSetting;
  }
  const std::string configured = os::Setting("print.conf", "pdf_folder");
  if (!configured.empty()) return configured;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QDir().mkpath(documents);  // a new account may not have one yet
  // Encoded as the file system's bytes, unlike printer names, which go through FromQString().
  return QFile::encodeName(documents).toStdString();
}

void SetPdfFolder(std::string_view folder) {
  std::lock_guard lock(folderMutex);
  folderSetting = folder;
}

}  // namespace rt::print
