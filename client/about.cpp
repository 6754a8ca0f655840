/*
 * Shows a modal box with the program's name, version and contact lines, and waits until the user
 * dismisses it. One flag links the two functions: aboutbox owns it, BuildAboutBox gives its
 * address to the key block and the OK button's block, and the event loop ends once either sets it.
 * Ending the modal state and destroying the box are left to whoever built it.
 */
#include "client/about.h"

#include "client/globals.h"
#include "client/maker.h"
#include "library/controls/decorationstatics.h"
#include "library/controls/picturestatics.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/window/createorend.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/colors.h"

namespace client {
namespace {

using rt::Value;

constexpr int kRows = 15;
constexpr int kCols = 42;
constexpr const char* kFont = "8.Arial";
constexpr long long kTeal = 25198592;
constexpr int kIcon = 110;

std::string ContactBlock() {
  return std::string(maker::kCompany) + "\n" + maker::kStreet + "\n" + maker::kTownAndCountry + " \n" +
         maker::kSupportMail + "\nPhone: " + maker::kSupportPhone + " \nFax: " + maker::kFax;
}

}  // namespace

// lExit must outlive the box's blocks, which write through its address; they only set it to true,
// so the caller starts it at false.
kpcDlgPtr BuildAboutBox(bool& lExit) {
  kpcDlgPtr box = kpModal(kRows, kCols, "About Kestrine Interface", -1);
  bool* exit = &lExit;
  box->onKeyboard = Value(rt::NewBlock([exit](rt::ValueList& args) {
    // A call without arguments counts as key 0.
    int key = args.empty() ? 0 : int(args[0].numOr(0));
    if (key == rt::gui::key::kEnter || key == rt::gui::key::kEsc) *exit = true;
    return Value();
  }));
  CreateOrEndThread(*box);
  box->drawingArea->setColorBG(-2);
  box->setModalState(2);
  const Value area(box->drawingArea);
  const Value titleColours(rt::NewArray({kTeal, -2}));
  kpIcon3d(1.1, 2, area, kIcon);
  kpSay(3.2, 1, "Kestrine Interface", area, kCols, "c", titleColours, "13.Arial Bold");
  kpSay(4.5, 1, "by Trelvik", area, kCols, "c", titleColours, "12.Arial Bold");
  kpSay(5.9, 1, std::string("Version ") + kVersion, area, kCols, "c",
        Value(rt::NewArray({rt::gui::color::kRed, -2})), kFont);
  kpLine(8.7, 3, 32, area, "raised");
  kpMSay(9, 1, 6, kCols, ContactBlock(), area, "c", Value(), kFont);
  PshBtnArgs ok;
  ok.nRow = kRows - 1;
  // Centres the button: (42 - 6) / 2 + 1 = 19, so it fills columns 19 to 24 with 18 free on either
  // side.
  ok.nCol = (kCols - 6) / 2 + 1;
  ok.nColWd = 6;
  ok.oParent = area;
  ok.xCap = Value("OK");
  ok.bAct = Value(rt::NewBlock([exit](rt::ValueList&) {
    *exit = true;
    return Value();
  }));
  auto button = kpPshBtn(ok);
  box->show();
  rt::SetAppFocus(Value(button));
  return box;
}

bool aboutbox() {
  bool lExit = false;
  // Read before the box is built, since BuildAboutBox moves the focus to the OK button.
  Value before = rt::GetAppFocus();
  kpcDlgPtr box = BuildAboutBox(lExit);
  rt::DispatchEventsUntil([&lExit](int) { return lExit; });
  box->setModalState(1);
  box->destroy();
  if (!before.isNil()) rt::SetAppFocus(before);
  return true;
}

}  // namespace client
