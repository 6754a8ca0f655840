// Paging through an indexed table in a browse, and in the library's editable
// grid over the same table (moves in its own work area, cells through field
// blocks and pictures, striped rows), beside a QTableView over a model that
// reads the same table through the engine, in the same run.
// Each key is timed from the native key press to the widget having painted
// the new rows: the browse's key goes through its runtime thread (skip blocks,
// data blocks) and back; the view's stays in the Qt thread. Goals for the
// browse: PgDn and Down under 16 ms at p99, memory independent of the table.
// N comes from BENCH_BROWSE_N (default 1,000,000).

#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/smoke.h"
#include "library/controls/gridcoords.h"
#include "library/grid/hibrow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/browse/browsewidget_qt.h"
#include "runtime/gui/browse/guibrowse.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/guidialog.h"
#include "runtime/table/tablefunctions.h"
#include "tests/runtime/gui/browse/tableskipper.h"

namespace {

using Clock = std::chrono::steady_clock;
using rt::Value;
using rt::gui::CallOnQt;
using rt::gui::testing::SkipInTable;

const int kKeys = bench::Sized(400, 3);              // timed presses of each key
const int kMemoryPages = bench::Sized(3000, 3);  // pages turned between the memory readings

double Millis(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::string NameOf(long i) {
  char name[16];
  std::snprintf(name, sizeof name, "K%09lu", (static_cast<unsigned long>(i) * 2654435761u) % 1000000007u);
  return name;
}

Value Block(std::function<Value()> fn) {
  return Value(rt::NewBlock([fn = std::move(fn)](rt::ValueList&) { return fn(); }));
}

// The table: NAME (an order unlike the records'), NUM; indexed on NAME.
void BuildTable(const std::string& file, long n) {
  using namespace rt;
  DbCreate(file, Value(NewArray({Value(NewArray({"NAME", "C", 10, 0})), Value(NewArray({"NUM", "N", 10, 0}))})));
  DbUseArea(true, {}, file, {}, false, false);
  for (long i = 1; i <= n; ++i) {
    DbAppend();
    FieldPut(1, Value(NameOf(i)));
    FieldPut(2, Value(i));
  }
  DbCreateIndex(file, "NAME");
  DbCloseArea();
}

void OpenShared(const std::string& file) {
  rt::DbUseArea(true, {}, file, {}, true, true);
  rt::OrdListAdd(file);
  rt::DbGoTop();
}

// The peer's model: row r is record r + 1, read through the engine in the Qt
// thread's own work area.
class TableModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rt::LastRec()); }
  int columnCount(const QModelIndex& = {}) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    rt::DbGoto(index.row() + 1);
    Value v = rt::FieldGet(index.column() + 1);
    return v.isText() ? rt::gui::ToQString(v.text()) : QVariant(v.num());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return section == 0 ? "NAME" : "NUM";
  }
};

class PaintCounter : public QObject {
 public:
  std::atomic<long> paints{0};
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct Stats {
  double p50 = 0, p99 = 0, max = 0;
};

Stats Summary(std::vector<double> ms) {
  std::ranges::sort(ms);
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  return {at(0.5), at(0.99), ms.back()};
}

void Report(const char* what, const Stats& browse, const Stats& view, const char* who = "browse") {
  std::printf("%-22s %s p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms   |   "
              "QTableView p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n",
              what, who, browse.p50, browse.p99, browse.max, view.p50, view.p99, view.max);
}

// The browse: one key from the native press to the painted frame.
double TimeBrowseKey(const rt::GuiBrowsePtr& browse, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  auto* widget = static_cast<rt::gui::BrowseWidget*>(CallOnQt([&] { return browse->widget(); }));
  const long painted = CallOnQt([&] { return widget->paintCount(); });
  const auto start = Clock::now();
  rt::gui::PostToQt([widget, key, mods] { QTest::keyClick(widget, key, mods); });
  Value mp1, mp2, target;
  while (true) {  // the key's event, then whatever it brings
    const int event = rt::AppEvent(mp1, mp2, target);
    if (auto window = rt::gui::AsWindow(target)) window->handleEvent(event, mp1, mp2);
    if (event == rt::gui::event::kKeyboard) break;
  }
  while (CallOnQt([&] { return widget->paintCount(); }) == painted)
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // leave the Qt thread to its painting
  return Millis(start);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  const long n = bench::SizeFromEnvironment("BENCH_BROWSE_N", 1000000, 2000);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench-browse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "browse").string();
  const auto built = Clock::now();
  BuildTable(file, n);
  std::printf("browse benchmark: %ld records, indexed, built in %.1f s\n", n, Millis(built) / 1000);
  std::fflush(stdout);

  QApplication app(argc, argv);
  rt::gui::RunProgram([&] {
    OpenShared(file);
    auto dialog =
        std::make_shared<rt::GuiDialog>(rt::AppDesktop(), Value(), rt::gui::Point{40, 40}, rt::gui::Size{520, 460});
    dialog->create();
    auto browse = std::make_shared<rt::GuiBrowse>(Value(dialog->drawingArea), Value(), rt::gui::Point{0, 0},
                                                  rt::gui::Size{500, 420});
    browse->cursorMode = rt::GuiBrowse::kCursorRow;
    browse->skipBlock = Value(rt::NewBlock([](rt::ValueList& a) { return Value(SkipInTable(a.at(0).intOr(0))); }));
    browse->goTopBlock = Block([] { rt::DbGoTop(); return Value(); });
    browse->goBottomBlock = Block([] { rt::DbGoBottom(); return Value(); });
    browse->phyPosBlock = Block([] { return Value(rt::RecNo()); });
    browse->posBlock = Block([] { return Value(rt::DbPosition()); });  // the scroll bar follows
    browse->goPosBlock = Value(rt::NewBlock([](rt::ValueList& a) {
      rt::DbGoPosition(a.at(0).numOr(0));
      return Value();
    }));
    browse->create();
    for (int field : {1, 2}) {
      auto column = std::make_shared<rt::GuiColumn>();
      column->setPresParam(rt::colpp::kHeading, rt::FieldName(field));
      column->dataLink = Block([field] { return rt::FieldGet(field); });
      browse->addColumn(Value(column));
    }
    dialog->show();
    browse->forceStable();
    const int rows = browse->rowCount();

    // The peer in the Qt thread, as large, over the same file.
    PaintCounter* counter = CallOnQt([] { return new PaintCounter; });
    QTableView* view = CallOnQt([&] {
      OpenShared(file);
      auto* v = new QTableView;
      v->setModel(new TableModel);
      v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      v->verticalHeader()->hide();
      v->resize(500, 420);
      v->viewport()->installEventFilter(counter);
      v->show();
      v->setFocus();
      QApplication::processEvents();
      return v;
    });
    auto timeViewKey = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
      return CallOnQt([&] {
        const long painted = counter->paints;
        const auto start = Clock::now();
        QTest::keyClick(view, key, mods);
        // A key that changes nothing paints nothing: give up after a while.
        while (counter->paints == painted && Millis(start) < 200) QApplication::processEvents();
        return Millis(start);
      });
    };

    std::vector<double> pgdnBrowse, pgdnView, downBrowse, downView;
    for (int i = 0; i < kKeys; ++i) pgdnBrowse.push_back(TimeBrowseKey(browse, Qt::Key_PageDown));
    for (int i = 0; i < kKeys; ++i) pgdnView.push_back(timeViewKey(Qt::Key_PageDown));
    // Down on the last row: every press scrolls the rows by one.
    for (int i = 0; i < kKeys; ++i) downBrowse.push_back(TimeBrowseKey(browse, Qt::Key_Down));
    for (int i = 0; i < kKeys; ++i) downView.push_back(timeViewKey(Qt::Key_Down));
    std::printf("%d rows shown\n", rows);
    Report("PgDn", Summary(pgdnBrowse), Summary(pgdnView));
    Report("Down (scrolling)", Summary(downBrowse), Summary(downView));
    std::vector<double> bottomBrowse{TimeBrowseKey(browse, Qt::Key_PageDown, Qt::ControlModifier)};
    std::vector<double> bottomView{timeViewKey(Qt::Key_End, Qt::ControlModifier)};
    Report("to the bottom", Summary(bottomBrowse), Summary(bottomView));

    // Memory. The first pass over the pages fills the table engine's cache of
    // index pages; the second pass over the same pages shows what the browse
    // itself keeps while it turns them.
    const int pages = static_cast<int>(std::min<long>(kMemoryPages, n / rows - 1));
    auto pass = [&](const rt::GuiBrowsePtr& grid) {
      TimeBrowseKey(grid, Qt::Key_PageUp, Qt::ControlModifier);
      const long start = ResidentKb();
      for (int i = 0; i < pages; ++i) TimeBrowseKey(grid, Qt::Key_PageDown);
      return ResidentKb() - start;
    };
    const long firstPass = pass(browse);
    const long secondPass = pass(browse);
    timeViewKey(Qt::Key_Home, Qt::ControlModifier);
    const long beforeView = ResidentKb();
    for (int i = 0; i < pages; ++i) timeViewKey(Qt::Key_PageDown);
    const long viewGrowth = ResidentKb() - beforeView;
    std::printf("memory over %d pages (%d records): browse %+ld kB first pass (index pages cached by the engine), "
                "%+ld kB second pass; QTableView %+ld kB; resident %ld kB\n",
                pages, pages * rows, firstPass, secondPass, viewGrowth, ResidentKb());

    // The editable grid in the browse's place, as large, striped, the same keys.
    browse->destroy();
    HiBrowArgs g;
    g.nRow = 1, g.nCol = 1, g.nRowHt = 420 / kRowPixels, g.nColWd = 500 / kColumnPixels;
    g.oParent = Value(dialog->drawingArea);
    g.lEdit = true, g.lVisible = true, g.cCursMode = "r";
    g.nAltRowClr = Value(rt::gui::color::kRgbBit + 230 + 240 * 256 + 255 * 65536);
    auto grid = kpcHiBrow::Make(g);
    grid->forceStable();
    TimeBrowseKey(grid, Qt::Key_PageUp, Qt::ControlModifier);
    std::vector<double> pgdnGrid, downGrid;
    for (int i = 0; i < kKeys; ++i) pgdnGrid.push_back(TimeBrowseKey(grid, Qt::Key_PageDown));
    for (int i = 0; i < kKeys; ++i) downGrid.push_back(TimeBrowseKey(grid, Qt::Key_Down));
    std::printf("%d rows shown in the editable grid\n", grid->rowCount());
    Report("PgDn", Summary(pgdnGrid), Summary(pgdnView), "grid  ");
    Report("Down (scrolling)", Summary(downGrid), Summary(downView), "grid  ");
    const long gridFirst = pass(grid);
    const long gridSecond = pass(grid);
    std::printf("memory over %d pages: editable grid %+ld kB first pass, %+ld kB second pass; resident %ld kB\n", pages,
                gridFirst, gridSecond, ResidentKb());
    grid->destroy();

    CallOnQt([&] {
      delete view;
      delete counter;
      rt::DbCloseAll();
    });
    dialog->destroy();
    rt::DbCloseAll();
  });
  std::filesystem::remove_all(dir);
  return 0;
}
