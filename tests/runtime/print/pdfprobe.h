// Reads printed PDF files back with the poppler tools: words with their
// boxes, pages as images, the page count.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace rt::test {

// A word and its box in 0.1 mm from the page's top-left corner.
struct PdfWord {
  QString text;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

inline QByteArray RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(30000);
  return process.readAllStandardOutput();
}

inline std::vector<PdfWord> PdfWords(const QString& file) {
  const QString html = QString::fromUtf8(RunTool("pdftotext", {"-bbox", file, "-"}));
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  constexpr double kUnitsPerPoint = 254.0 / 72;
  std::vector<PdfWord> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(5), m.captured(1).toDouble() * kUnitsPerPoint, m.captured(2).toDouble() * kUnitsPerPoint,
                     m.captured(3).toDouble() * kUnitsPerPoint, m.captured(4).toDouble() * kUnitsPerPoint});
  }
  return words;
}

inline int PdfPageCount(const QString& file) {
  const QString info = QString::fromUtf8(RunTool("pdfinfo", {file}));
  static const QRegularExpression pages(R"(Pages:\s+(\d+))");
  const auto m = pages.match(info);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Page `page` (from 1) at 254 dpi: one pixel is 0.1 mm.
inline QImage PdfPageImage(const QString& file, int page = 1) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath("page");
  RunTool("pdftoppm", {"-r", "254", "-f", QString::number(page), "-l", QString::number(page), "-png", "-singlefile",
                       file, prefix});
  return QImage(prefix + ".png");
}

}  // namespace rt::test
