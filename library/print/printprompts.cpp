#include "library/print/printprompts.h"

#include "library/controls/factory.h"
#include "library/controls/textstatics.h"
#include "library/popups/messagebox.h"
#include "library/popups/yesnobox.h"
#include "library/util/replaceable.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/drawingarea.h"

namespace print {
namespace {

constexpr int kPrinterIcon = 14;
constexpr int kEsc = 27, kEnter = 13;

rt::Value Lines(const std::vector<std::string>& lines) {
  std::vector<rt::Value> values(lines.begin(), lines.end());
  return rt::Value(rt::NewArray(std::move(values)));
}

void Message(const std::vector<std::string>& lines, const rt::Value& owner) {
  kpMsg(rt::Value(lines.empty() ? std::string(" ") : lines[0]), rt::Value(lines.size() > 1 ? lines[1] : " "),
        rt::Value(kPrinterIcon), {}, {}, {}, {}, {}, {}, owner);
}

void Note(const std::vector<std::string>& lines, const rt::Value& owner) {
  kpQmsg(rt::Value(lines.empty() ? std::string(" ") : lines[0]),
         lines.size() > 1 ? rt::Value(lines[1]) : rt::Value(), {}, {}, {}, {}, {}, {}, {}, {}, owner);
}

bool Confirm(const std::vector<std::string>& lines, const rt::Value& owner) {
  return kpYesNo(Lines(lines), rt::Value(1), {}, {}, {}, {}, {}, {}, {}, {}, owner);
}

// A small modal box with one field of four digits, "1" to begin with; Enter
// takes a page within the document, Esc and the close box cancel.
int AskPage(int nLen, const rt::Value& owner) {
  auto box = kpModal(rt::Value(3), rt::Value(24), rt::Value(" "), {}, {}, {}, owner);
  box->create();
  const rt::Value area(box->drawingArea);
  kpSay(1, 2, "Go To Page:", area, {}, rt::Value("L"), {}, rt::Value("9.Arial"));
  const PixelRect r = Placement(area, rt::Value(true)).rect(1, 14, 1, 6);
  auto field = std::make_shared<rt::GuiSle>(area, rt::Value(), r.pos(), r.size());
  field->bufferLength = 4;
  field->setFontCompoundName("9.Arial");
  field->create();
  field->setData(rt::Value("1"));
  int answer = -1;
  field->onKeyboard = rt::NewBlock([&](rt::ValueList& a) {
    const int key = rt::gui::WholeKey(a[0]);
    if (key == kEsc) answer = 0;
    if (key == kEnter) {
      const int page = static_cast<int>(rt::Val(field->editBuffer().textOr("")).value);
      if (page >= 0 && page <= nLen) answer = page;
    }
    if (key != kEsc && key != kEnter) field->defaultKey(key);
    return rt::Value();
  });
  box->onClose = rt::NewBlock([&](rt::ValueList&) {
    answer = 0;
    return rt::Value();
  });
  box->setModalState(2);
  box->show();
  const rt::Value lastFocus = rt::SetAppFocus(field->self());
  rt::DispatchEventsUntil([&](int) { return answer >= 0; });
  box->setModalState(1);
  box->destroy();
  if (!lastFocus.isNil()) rt::SetAppFocus(lastFocus);
  return answer;
}

util::Replaceable<Prompts>& Installed() {
  static util::Replaceable<Prompts> prompts(Prompts{Message, Note, Confirm, AskPage});
  return prompts;
}

}  // namespace

Prompts CurrentPrompts() { return Installed().get(); }

Prompts SetPrompts(Prompts prompts) { return Installed().set(std::move(prompts)); }

}  // namespace print
