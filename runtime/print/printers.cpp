#include "runtime/print/printers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QPrinterInfo>
#include <mutex>

#include "runtime/core/text.h"

namespace rt::print {

namespace {

std::mutex folderMutex;
std::string folderSetting;  // empty: the settings file decides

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

namespace {

// The pdf_folder line of print.conf; empty when there is none.
QString FolderFromSettings() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  QFile file(base + QStringLiteral("/varnholt/print.conf"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals > 0 && line.left(equals).trimmed() == QLatin1String("pdf_folder")) return line.mid(equals + 1).trimmed();
  }
  return {};
}

}  // namespace

std::string PdfFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!folderSetting.empty()) return folderSetting;
  }
  const QString configured = FolderFromSettings();
  return (configured.isEmpty() ? QDir::currentPath() : configured).toStdString();
}

void SetPdfFolder(std::string_view folder) {
  std::lock_guard lock(folderMutex);
  folderSetting = folder;
}

}  // namespace rt::print
