#include "library/data/waitwindow.h"

#include <memory>
#include <mutex>

#include "library/util/valuetext.h"
#include "library/util/machinenames.h"
#include "library/util/paths.h"
#include "library/util/problemreports.h"
#include "library/util/textfiles.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/thread.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/gui/guidialog.h"
#include "runtime/table/tablefunctions.h"

namespace {

// 4 rows of 20 pixels and 30 columns of 10 pixels.
constexpr rt::gui::Size kWindowSize = {300, 110};
constexpr rt::gui::Size kLineSize = {280, 20};

struct WaitWindow {
  std::shared_ptr<rt::GuiDialog> dialog;
  std::shared_ptr<rt::GuiStatic> waitingFor, seconds;
  data::WaitWindowText text;
};

std::mutex gMutex;
std::unique_ptr<WaitWindow> gWindow;  // the oMW of the program: none when not shown

std::shared_ptr<rt::GuiStatic> Line(rt::GuiDialog& dialog, int y, const std::string& text) {
  auto line = std::make_shared<rt::GuiStatic>(rt::Value(dialog.drawingArea), rt::Value(), rt::gui::Point{10, y},
                                              kLineSize);
  line->options = rt::GuiStatic::kCenter | rt::GuiStatic::kVCenter;
  line->caption = rt::Value(text);
  line->create();
  return line;
}

std::unique_ptr<WaitWindow> MakeWindow(const std::string& firstLine) {
  auto window = std::make_unique<WaitWindow>();
  window->text.waitingFor = firstLine;
  auto dialog = std::make_shared<rt::GuiDialog>(rt::Value(), rt::Value(), rt::gui::Point{}, kWindowSize);
  dialog->title = "File Access Delay";
  dialog->icon = 1;
  dialog->maxButton = false;
  dialog->maxSize = rt::Value(rt::NewArray({rt::Value(kWindowSize.w), rt::Value(kWindowSize.h)}));
  if (dialog->create()) {
    window->waitingFor = Line(*dialog, 40, firstLine);
    window->seconds = Line(*dialog, 20, "");
    window->dialog = dialog;
  }
  return window;
}

}  // namespace

void MyWMsg(const std::string& Msg, int ctr) {
  std::lock_guard lock(gMutex);
  if (!gWindow) gWindow = MakeWindow(" Waiting for: " + Msg);
  gWindow->text.seconds = "Seconds :" + rt::Str(rt::Number{double(ctr / 2), 0}, 3);
  if (gWindow->seconds) gWindow->seconds->setCaption(rt::Value(gWindow->text.seconds));
  if (gWindow->dialog) gWindow->dialog->show();
}

void MyWClr() {
  std::lock_guard lock(gMutex);
  if (gWindow && gWindow->dialog) gWindow->dialog->destroy();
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

std::string QuitReport(const rt::Value& cMsg) {
  // MyStack from here names MyQuit's caller first.
  return Q2Str(rt::Date::today(), rt::Time(), MyDir(), NetName(), "|", UserName()) + "\r\n" +
         (cMsg.isText() ? cMsg.text() : MyStack());
}

}  // namespace data
