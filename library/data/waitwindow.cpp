#include "library/data/waitwindow.h"

#include <memory>
#include <mutex>

#include "library/controls/textstatics.h"
#include "library/util/machinenames.h"
#include "library/util/paths.h"
#include "library/util/problemreports.h"
#include "library/util/textfiles.h"
#include "library/util/valuetext.h"
#include "library/window/createorend.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/table/tablefunctions.h"

namespace {

using rt::Value;

constexpr const char* kFont = "10.Arial";
constexpr double kLineCols = 28;
constexpr double kLinePixels = kLineCols * 10 - 6;  // the line less the static's own margins
constexpr const char* kEllipsis = "...";

struct WaitWindow {
  kpcDlgPtr dialog;
  rt::GuiStaticPtr waitingFor, seconds;
  data::WaitWindowText text;
  ~WaitWindow() { dialog->destroy(); }
};

std::mutex gMutex;
std::unique_ptr<WaitWindow> gWindow;  // the oMW of the program: none when not shown

// Centred on the application window; on the screen when the program has none.
Value Parent() { return rt::SetAppWindow().isObject() ? Value() : rt::AppDesktop(); }

rt::GuiStaticPtr Line(const kpcDlg& dialog, double row) {
  return kpMSay(row, 1, 2, kLineCols, " ", Value(rt::ObjectPtr(dialog.drawingArea)), Value("c"), {}, Value(kFont));
}

std::unique_ptr<WaitWindow> MakeWindow(const std::string& Msg) {
  auto window = std::make_unique<WaitWindow>();
  window->dialog = kpDlg(4, 30, "File Access Delay", Parent(), {}, {}, Value(-1));
  kpcDlg& dialog = *window->dialog;
  dialog.icon = 1;
  std::weak_ptr<kpcDlg> weak = window->dialog;
  dialog.onKeyboard = Value(rt::NewBlock([weak](rt::ValueList& args) {
    auto d = weak.lock();
    if (d && !args.empty() && rt::gui::WholeKey(args[0]) == rt::gui::key::kEsc) d->post(rt::gui::event::kClose);
    return Value();
  }));
  CreateOrEndThread(dialog);
  dialog.setMaxSize(Value(rt::NewArray({dialog.currentSize().w, dialog.currentSize().h})));
  dialog.SetBtn(Value("disablemax"));
  window->text.waitingFor = " Waiting for: " + Msg;
  window->waitingFor = Line(dialog, 2);
  window->waitingFor->setCaption(Value(data::ShortenInMiddle(
      window->text.waitingFor, kLinePixels, [](const std::string& t) { return kpTxtWd(t, kFont); })));
  window->seconds = Line(dialog, 3);
  return window;
}

// The wait window takes the focus only from a window of the thread that
// waits, whose keys would wait with it, or from none: keys the user types
// into another thread's window meanwhile land there.
bool FocusIsThisThreads() {
  const std::shared_ptr<rt::gui::Window> focus = rt::gui::AsWindow(rt::GetAppFocus());
  return !focus || focus->ownerQueue() == rt::gui::ThisThreadQueue();
}

}  // namespace

void MyWMsg(const std::string& Msg, int ctr) {
  std::lock_guard lock(gMutex);
  // The focus is given once, as the window shows: at each tick it would
  // take the keys the user types meanwhile.
  const bool takesFocus = !gWindow && FocusIsThisThreads();
  if (!gWindow) {
    gWindow = MakeWindow(Msg);
    if (!takesFocus) gWindow->dialog->showWithoutFocus();
  }
  gWindow->text.seconds = "Seconds :" + rt::Str(rt::Number{double(ctr / 2), 0}, 3);
  gWindow->seconds->setCaption(Value(gWindow->text.seconds));
  gWindow->dialog->show();
  if (takesFocus) rt::SetAppFocus(gWindow->dialog->self());
}

void MyWClr() {
  std::lock_guard lock(gMutex);
  gWindow.reset();
}

[[noreturn]] void MyQuit(const rt::Value& cMsg) {
  RT_PROC("MYQUIT");
  rt::DbCloseAll();
  std::string report = data::QuitReport(cMsg);
  std::string file = MySystemPath() + "Varnholt.PRN";
  MyFileAppend(file, report);
  rt::Quit();
}

namespace data {

WaitWindowText CurrentWaitWindowText() {
  std::lock_guard lock(gMutex);
  return gWindow ? gWindow->text : WaitWindowText{};
}

std::string ShortenInMiddle(const std::string& text, double maxWidth,
                            const std::function<double(const std::string&)>& width) {
  if (text.size() < 2 || width(text) <= maxWidth) return text;
  // Characters go from the middle outwards, from the head and the tail in
  // turn, until the rest fits with the ellipsis between them.
  size_t head = (text.size() + 1) / 2, tail = text.size() - head;
  std::string shortened;
  do {
    if (head >= tail && head > 1) {
      --head;
    } else if (tail > 1) {
      --tail;
    }
    shortened = text.substr(0, head) + kEllipsis + text.substr(text.size() - tail);
  } while (head + tail > 2 && width(shortened) > maxWidth);
  return shortened;
}

std::string QuitReport(const rt::Value& cMsg) {
  // MyStack from here names MyQuit's caller first.
  return Q2Str(rt::Date::today(), rt::Time(), MyDir(), NetName(), "|", UserName()) + "\r\n" +
         (cMsg.isText() ? cMsg.text() : MyStack());
}

}  // namespace data
