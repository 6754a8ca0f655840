// A 100-page report of 60 lines a page drawn through a presentation space on
// the PDF printer (recorded, then written page by page; or recorded as
// segments first and replayed, as the preview prints), beside plain
// QPainter on a QPdfWriter drawing the same content. Prints the ratio of the
// two times.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/smoke.h"
#include "bench/timedrun.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/print/guiprinter.h"
#include "runtime/print/printers.h"

namespace {

// Times three ways of drawing the same rows of text to PDF and prints how the first two compare
// with the third. Both runtime benchmarks draw through a presentation space onto the PDF printer,
// while the third paints straight onto a QPdfWriter. All take their text from Line and their
// positions from the constants here, so a change to either reaches all three. main runs them and
// divides the times it finds under their registered names.
const int kPages = bench::Sized(100, 2);
constexpr int kLines = 60;
constexpr double kPageWidth = 2100;   // 0.1 mm
constexpr double kPageHeight = 2970;  // 0.1 mm
// Baseline of the first row, measured up from the page's bottom edge; the last row lands at 2800 -
// 59 * 43 = 263.
constexpr double kTop = 2800;
constexpr double kRowHeight = 43;
constexpr double kLeft = 150;

std::string Line(int page, int line) {
  char text[96];
  std::snprintf(text, sizeof text, "%05d  STOCK-%04d  Nordmark Vollkorn 500 g   %8.2f  %6d  %10.2f", page * kLines + line,
                line * 7 % 10000, 1.25 + line, line * 3, (1.25 + line) * line * 3);
  return text;
}

// Made on the first call and shared by the benchmarks; the static's destructor removes the folder
// at exit.
QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

void BM_PresSpaceReport(benchmark::State& state) {
  rt::print::SetPdfFolder(Folder().path().toStdString());
  for (auto _ : state) {
    rt::GuiPrinter printer;
    printer.create(rt::print::kPdfPrinterName);
    rt::GuiPresSpace ps;
    ps.create(printer.device(), kPageWidth, kPageHeight);
    auto font = std::make_shared<rt::GuiFont>();
    font->create("10.Courier New");
    ps.setFont(font);
    printer.startDoc("report");
    for (int page = 0; page < kPages; ++page) {
      // startDoc already provides the first page, so only later pages ask for one.
      if (page > 0) printer.newPage();
      for (int line = 0; line < kLines; ++line) ps.stringAt(kLeft, kTop - line * kRowHeight, Line(page, line));
    }
    if (!printer.endDoc()) state.SkipWithError("the PDF job failed");
  }
}

// The preview's way: every page recorded as a segment first, then the
// segments replayed onto the printer.
void BM_SegmentsReport(benchmark::State& state) {
  rt::print::SetPdfFolder(Folder().path().toStdString());
  for (auto _ : state) {
    rt::GuiPresSpace ps;
    ps.create(nullptr, kPageWidth, kPageHeight);
    auto font = std::make_shared<rt::GuiFont>();
    font->create("10.Courier New");
    ps.setFont(font);
    std::vector<int> segments;
    for (int page = 0; page < kPages; ++page) {
      segments.push_back(ps.segOpen());
      for (int line = 0; line < kLines; ++line) ps.stringAt(kLeft, kTop - line * kRowHeight, Line(page, line));
    }
    // No segment is closed inside the loop, so each segOpen has to end the one before it; this
    // call ends the last.
    ps.segClose();
    rt::GuiPrinter printer;
    printer.create(rt::print::kPdfPrinterName);
    // The space was created without a device, so it must get the printer's before the replay.
    ps.configure(printer.device());
    printer.startDoc("report");
    for (int id : segments) {
      // Relies on segment ids being distinct, so that only the first page goes without newPage.
      if (id != segments.front()) printer.newPage();
      ps.segDraw(id);
    }
    if (!printer.endDoc()) state.SkipWithError("the PDF job failed");
  }
}

void BM_PlainQPainterReport(benchmark::State& state) {
  for (auto _ : state) {
    QPdfWriter writer(Folder().filePath("plain.pdf"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    // Declared after the writer, so it is destroyed first and finishes painting while the writer
    // still exists.
    QPainter painter(&writer);
    QFont font("Liberation Mono");
    font.setPointSizeF(10);
    painter.setFont(font);
    // 1200 dots per inch over 254 tenths of a millimetre per inch, about 4.72 pixels a unit.
    const double pixelsPerUnit = 1200 / 254.0;
    for (int page = 0; page < kPages; ++page) {
      if (page > 0) writer.newPage();
      for (int line = 0; line < kLines; ++line) {
        // QPainter counts y downwards, so the height is flipped: the first row is 2970 - 2800 =
        // 170 units from the top, about 803 pixels.
        const double y = (kPageHeight - (kTop - line * kRowHeight)) * pixelsPerUnit;
        painter.drawText(QPointF(kLeft * pixelsPerUnit, y), QString::fromStdString(Line(page, line)));
      }
    }
  }
}

const double kMinTime = bench::Sized(2.0, 1e-6);
BENCHMARK(BM_PresSpaceReport)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_SegmentsReport)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_PlainQPainterReport)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::map<std::string, double> times = bench::RunTimedBenchmarks(&argc, argv);
  const double plain = times["BM_PlainQPainterReport"];
  for (const char* name : {"BM_PresSpaceReport", "BM_SegmentsReport"}) {
    const double ours = times[name];
    // A benchmark that did not run reads as 0 from the map, and its ratio is left out.
    if (ours > 0 && plain > 0) std::printf("%s / plain QPainter: %.2f (goal < 1.5)\n", name, ours / plain);
  }
  return 0;
}
