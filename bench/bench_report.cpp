// The stock report's 100 pages to PDF through the print engine (page header
// and 44 stock rows a page, as the report prints them), beside plain QPainter
// on a QPdfWriter drawing the same texts in the same fonts at the same
// places. Prints the ratio of the two times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/smoke.h"
#include "bench/timedrun.h"
#include "client/acereport.h"
#include "library/print/kpcprn3.h"
#include "library/print/printprompts.h"
#include "library/util/numbers.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/print/printers.h"

namespace {

const int kPages = bench::Sized(100, 2);
constexpr int kRowsPerPage = 44;
constexpr double kFirstRow = 9.3;
constexpr double kRowHeight = 43;
constexpr double kPitch = 25.41;
constexpr double kColumns[] = {3, 15, 30, 45};

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// Row r of a page: the stock rows in groups of four with a blank row between.
double RowOf(int r) { return kFirstRow + r + r / 4; }

std::vector<std::string> StockRow(int page, int r) {
  char stock[16];
  std::snprintf(stock, sizeof stock, "STK%05d", page * kRowsPerPage + r);
  const double n = page * 1000 + r;
  return {stock, kpFixup(rt::Value(n * 37), rt::Value(12)), kpFixup(rt::Value(n), rt::Value(12)),
          kpFixup(rt::Value(-n * 3), rt::Value(12))};
}

void BM_EngineReport(benchmark::State& state) {
  rt::print::SetPdfFolder(Folder().path().toStdString());
  for (auto _ : state) {
    kpcPrn3 p(rt::Value("PDF"));
    p.create();
    p.startDoc(rt::Value("report"));
    p.setPt(rt::Value(kPitch));
    for (int page = 0; page < kPages; ++page) {
      if (page > 0) p.newPage();
      double line = 1;
      VHHdr(p, line, 1, "1000001: Legal name of the client", 3, 15, 30, 45);
      for (int r = 0; r < kRowsPerPage; ++r) {
        const auto texts = StockRow(page, r);
        for (int c = 0; c < 4; ++c) p.PrLn(RowOf(r), kColumns[c], texts[c]);
      }
    }
    if (!p.endDoc()) state.SkipWithError("the PDF job failed");
    p.destroy();
  }
}

QFont Font(const char* family, double points, bool bold = false, bool italic = false) {
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

void BM_PlainQPainterReport(benchmark::State& state) {
  const double px = 1200 / 254.0;  // pixels per 0.1 mm
  const double height = 2970;
  auto at = [&](double row, double x) { return QPointF(x * px, (height - (height - row * kRowHeight)) * px); };
  const QFont title = Font("Liberation Serif", 15, false, true), cond = Font("Liberation Mono", 7),
              arial = Font("Liberation Sans", 10), bold = Font("Liberation Sans", 10, true),
              courier = Font("Liberation Mono", 12);
  const QString rule(81, QLatin1Char('_'));
  for (auto _ : state) {
    QPdfWriter writer(Folder().filePath("plain.pdf"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int page = 0; page < kPages; ++page) {
      if (page > 0) writer.newPage();
      painter.setFont(title);
      painter.drawText(at(2, 600), QStringLiteral("Stock/ACE/Catch/Carry Report"));
      painter.setFont(cond);
      painter.drawText(at(3, 0), QStringLiteral("Report Date: 14/12/26 12:00:00"));
      painter.drawText(at(4, 0), QStringLiteral("    Printer: PDF"));
      painter.drawText(at(5, 0), QStringLiteral(" Sort Order: Stock"));
      painter.drawText(at(5, 125 * 15.25), QStringLiteral("Page %1").arg(page + 1));
      painter.setFont(arial);
      painter.drawText(at(6, 2.5 * kPitch), QStringLiteral("For FIN:"));
      painter.setFont(bold);
      painter.drawText(at(6, 8.4 * kPitch), QStringLiteral("1000001: Legal name of the client"));
      const char* headings[] = {"Stock", "    ACE", "  Catch", "  Carry"};
      const double headingColumns[] = {3, 23, 38, 53};
      for (int c = 0; c < 4; ++c) painter.drawText(at(8, (headingColumns[c] - 1) * kPitch), headings[c]);
      painter.setFont(courier);
      painter.drawText(at(8.1, 0), rule);
      painter.drawText(at(8.2, 0), rule);
      for (int r = 0; r < kRowsPerPage; ++r) {
        const auto texts = StockRow(page, r);
        for (int c = 0; c < 4; ++c) {
          painter.drawText(at(RowOf(r), (kColumns[c] - 1) * kPitch), QString::fromStdString(texts[c]));
        }
      }
    }
  }
}

const double kMinTime = bench::Sized(2.0, 1e-6);
BENCHMARK(BM_EngineReport)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_PlainQPainterReport)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

}  // namespace

// The report runs in a runtime thread, as in the program: the print engine
// makes its widgets through the Qt thread.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // The engine's "Printed to the file" box would wait for a user after every job.
  const auto quiet = [](const std::vector<std::string>&, const rt::Value&) {};
  print::SetPrompts({quiet, quiet, quiet, [](const std::vector<std::string>&, const rt::Value&) { return true; },
                     [](int, const rt::Value&) { return 0; }});
  std::map<std::string, double> times;
  rt::gui::RunProgram([&] { times = bench::RunTimedBenchmarks(&argc, argv); });
  const double ours = times["BM_EngineReport"];
  const double plain = times["BM_PlainQPainterReport"];
  if (ours > 0 && plain > 0) std::printf("engine report / plain QPainter: %.2f (goal <= 1.5)\n", ours / plain);
  return 0;
}
