#include "client/tableopening.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "client/globals.h"
#include "library/data/userlog.h"
#include "library/controls/decorationstatics.h"
#include "library/controls/textstatics.h"
#include "library/data/guarded.h"
#include "library/data/sharedtables.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/guidialog.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;

// One count for the whole program, kept between builds.
std::atomic<int> gCounter{0};

constexpr long long kNavy = 25165824;
constexpr long long kBlack = 16777216;
constexpr int kBarChars = 27;
constexpr char kBarChar = char(225);

// The progress window on the application window's drawing area: a raised
// panel with a caption and, in a frame, a scale and the bar.
class ProgressWindow {
 public:
  ~ProgressWindow() {
    if (panel_) panel_->destroy();
  }
  // Shows the window unless it is up already; nothing without an application window.
  void show() {
    if (panel_) return;
    auto app = std::dynamic_pointer_cast<rt::GuiDialog>(rt::SetAppWindow().isObject() ? rt::SetAppWindow().object()
                                                                                        : rt::ObjectPtr());
    if (!app || !app->drawingArea) return;
    panel_ = kpStat(8, 26, 6, 30, Value(app->drawingArea), "raised");
    caption_ = kpSay(2.3, 2, " ", Value(panel_), 28, "c", rt::NewArray({kNavy, -2}), "11.Arial");
    rt::GuiStaticPtr frame = kpGbox(3.5, 4, 2.5, 24, Value(panel_));
    kpMSay(2, 2.5, 0.7, 22, "0" + std::string(28, ' ') + "50%" + std::string(24, ' ') + "100%", Value(frame), "l",
           rt::NewArray({kBlack, -2}), "8.Arial");
    bar_ = kpMSay(2.7, 2.5, 0.5, 22, " ", Value(frame), "l", rt::NewArray({rt::gui::color::kRed, -2}),
                  "10.Tessel Crt");
  }
  void setCaption(const std::string& text) {
    if (caption_) caption_->setCaption(Value(text));
  }
  void clearBar() {
    if (bar_) bar_->setCaption(Value(" "));
  }
  const rt::GuiStaticPtr& bar() const { return bar_; }

 private:
  rt::GuiStaticPtr panel_, caption_, bar_;
};

std::string IndexFile(const std::string& table) { return DataPath() + table + rt::OrdBagExt(); }

// Builds the "Stock" index of the table `alias` afresh when the table can be
// had alone now; while another copy of the program holds it the index stays
// as it is, never waited for. The table ends up open shared in a new area.
void BuildIndex(const std::string& alias, const std::string& cRx, ProgressWindow& window) {
  const std::string table = DataPath() + alias;
  rt::DbSelectArea(Value(alias));
  rt::DbCloseArea();
  if (rt::DbUseArea(true, {}, table, {}, false, false)) {
    window.show();
    window.setCaption("Creating " + cRx + " index 1...");
    rt::GuiStaticPtr bar = window.bar();
    rt::DbCreateIndex(table, "STOCK", Value(rt::NewBlock([bar](rt::ValueList&) {
                        ndxbar(bar, 25);
                        return rt::FieldGet(rt::FieldPos("STOCK"));
                      })));
    rt::Sleep(40);  // the full bar stays in sight a moment
    window.setCaption(" ");
    window.clearBar();
    rt::DbCloseArea();
  }
  NetUse(table, "Shared", {}, 0, "New");
}

// Attaches the index `name` to the current work area as it is, when there
// is one. One that cannot be used (found damaged while another copy held the
// table at start) is reported; the next start that has the table alone
// builds it afresh.
void AttachIndex(const std::string& name) {
  rt::OrdListClear();
  if (!rt::File(DataPath() + name + rt::OrdBagExt())) return;
  rt::ErrorPtr failure;
  if (data::RunGuarded([&] { rt::OrdListAdd(DataPath() + name); }, &failure)) return;
  const std::string why = failure && !failure->description.empty() ? failure->description : "it cannot be opened";
  const std::string line = "The index " + name + rt::OrdBagExt() + " cannot be used: " + why;
  kpLog(line);
  util::Notify({line, "It is built again at the next start while no other copy of the program has " +
                          rt::Upper(name) + " open."});
}

}  // namespace

void kpNdxing(const std::string& cRx) {
  if (!cRx.empty()) kpLog("Entered reindex - " + cRx);
  const std::string current = rt::Alias();
  ProgressWindow window;
  if (rt::Select("STOCKS") != 0 && (cRx == "all" || cRx == "Stocks" || !rt::File(IndexFile("STOCKS"))))
    BuildIndex("STOCKS", cRx, window);
  if (rt::Select("ACECC") != 0 && (cRx == "all" || cRx == "ACECC" || !rt::File(IndexFile("ACECC"))))
    BuildIndex("ACECC", cRx, window);
  if (!current.empty()) rt::DbSelectArea(Value(current));
}

void ndxbar(const rt::GuiStaticPtr& oBar, const Value& nEvery) {
  const int every = nEvery.isNumber() ? int(nEvery.num()) : 10;
  if (++gCounter < every) return;
  gCounter = 0;
  const long last = std::max(rt::LastRec(), 1L);
  const int n = std::clamp(int(double(rt::RecNo()) / double(last) * kBarChars), 0, kBarChars);
  if (oBar) oBar->setCaption(Value(std::string(n, kBarChar)));
}

void tUseDbf(const Value& lIndex) {
  const bool index = lIndex.isLogical() ? lIndex.logical() : true;
  const std::string folder = DataPath();
  // STOCKS is missing only while the reference tables it is built from are.
  const bool stocks = rt::File(folder + "STOCKS.DBF");
  if (stocks) NetUse(folder + "STOCKS", "Shared", {}, 0, "New");
  NetUse(folder + "ACECC", "Shared", {}, 0, "New");
  if (index) kpNdxing("ACECC");
  AttachIndex("ACECC");
  if (stocks) {
    rt::DbSelectArea(Value("Stocks"));
    if (index) kpNdxing("Stocks");
    AttachIndex("stocks");
  }
  NetUse(folder + "CLIENTS", "Shared", {}, 0, "New");
}

}  // namespace client
