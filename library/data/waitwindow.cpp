#include "library/data/waitwindow.h"

#include <memory>
#include <mutex>

#include "library/data/textboard.h"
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
#include "runtime/table/tablefunctions.h"

namespace {

struct WaitWindow {
  data::TextBoard board{"File Access Delay", 4, 30, 2};
  data::WaitWindowText text;
};

std::mutex gMutex;
std::unique_ptr<WaitWindow> gWindow;  // the oMW of the program: none when not shown

}  // namespace

void MyWMsg(const std::string& Msg, int ctr) {
  std::lock_guard lock(gMutex);
  if (!gWindow) {
    gWindow = std::make_unique<WaitWindow>();
    gWindow->text.waitingFor = " Waiting for: " + Msg;
    gWindow->board.setLine(1, gWindow->text.waitingFor);
  }
  gWindow->text.seconds = "Seconds :" + rt::Str(rt::Number{double(ctr / 2), 0}, 3);
  gWindow->board.setLine(2, gWindow->text.seconds);
  gWindow->board.show();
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

std::string QuitReport(const rt::Value& cMsg) {
  // MyStack from here names MyQuit's caller first.
  return Q2Str(rt::Date::today(), rt::Time(), MyDir(), NetName(), "|", UserName()) + "\r\n" +
         (cMsg.isText() ? cMsg.text() : MyStack());
}

}  // namespace data
