#include "runtime/print/printers.h"

#include <QDir>
#include <QPrinterInfo>
#include <mutex>

#include "runtime/core/text.h"

namespace rt::print {

namespace {

std::mutex folderMutex;
std::string folderSetting;  // empty: the current folder

}  // namespace

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromUtf8(name.toStdString()));
  names.emplace_back(kPdfPrinterName);
  return names;
}

std::string DefaultPrinter() {
  const QString name = QPrinterInfo::defaultPrinterName();
  return name.isEmpty() ? std::string(kPdfPrinterName) : FromUtf8(name.toStdString());
}

std::string PdfFolder() {
  std::lock_guard lock(folderMutex);
  return folderSetting.empty() ? QDir::currentPath().toStdString() : folderSetting;
}

void SetPdfFolder(std::string_view folder) {
  std::lock_guard lock(folderMutex);
  folderSetting = folder;
}

}  // namespace rt::print
