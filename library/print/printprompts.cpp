/*
 * Supplies the default prompts, built on the library's popups, and keeps the set in force. The
 * five functions are bundled into one Prompts value in a single shared holder. Callers fetch that
 * value anew for each prompt, so a replaced set takes effect from the next fetch on.
 */
#include "library/print/printprompts.h"

#include "library/popups/messagebox.h"
#include "library/popups/textprompts.h"
#include "library/popups/yesnobox.h"
#include "library/util/replaceable.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/gui/datacontrol.h"
#include "runtime/gui/guibitmap.h"

namespace print {
namespace {


rt::Value Lines(const std::vector<std::string>& lines) {
  std::vector<rt::Value> values(lines.begin(), lines.end());
  return rt::Value(rt::NewArray(std::move(values)));
}

// Shows two lines at most: further ones are dropped, and a missing one becomes a single space.
void Box(const std::vector<std::string>& lines, int icon, const rt::Value& owner) {
  kpMsg(rt::Value(lines.empty() ? std::string(" ") : lines[0]), rt::Value(lines.size() > 1 ? lines[1] : " "),
        rt::Value(icon), {}, {}, {}, {}, {}, {}, owner);
}

void Message(const std::vector<std::string>& lines, const rt::Value& owner) {
  Box(lines, rt::gui::kSystemIconError, owner);
}

void Inform(const std::vector<std::string>& lines, const rt::Value& owner) {
  Box(lines, rt::gui::kSystemIconInformation, owner);
}

// Here a missing second line is passed as NIL, not as a space.
void Note(const std::vector<std::string>& lines, const rt::Value& owner) {
  kpQmsg(rt::Value(lines.empty() ? std::string(" ") : lines[0]),
         lines.size() > 1 ? rt::Value(lines[1]) : rt::Value(), {}, {}, {}, {}, {}, {}, {}, {}, owner);
}

bool Confirm(const std::vector<std::string>& lines, const rt::Value& owner) {
  return kpYesNo(Lines(lines), rt::Value(1), {}, {}, {}, {}, {}, {}, {}, {}, owner);
}

// "Go To Page:" with four digits, "1" to begin with; only a page within the
// document is taken.
int AskPage(int nLen, const rt::Value& owner) {
  // The block tests the text still being edited. With nLen 12, "12" passes and "13" is refused.
  // nLen is captured by value, so the block does not depend on this call's variables.
  const rt::Value valid(rt::NewBlock([nLen](rt::ValueList& args) {
    auto field = args.empty() ? nullptr : args[0].as<rt::gui::DataControl>();
    const double page = field ? rt::Val(field->editBuffer().textOr("")).value : 0;
    return rt::Value(page <= nLen);
  }));
  const std::string answer = kpGetStr(rt::Value("Go To Page:"), 4, rt::Value("9999"), rt::Value("1"), {},
                                      rt::Value("9.Arial"), {}, {}, {}, {}, {}, valid, owner);
  return static_cast<int>(rt::Val(answer).value);
}

// The holder is built on first use, so code that runs during program start can already ask for
// prompts.
util::Replaceable<Prompts>& Installed() {
  static util::Replaceable<Prompts> prompts(Prompts{Message, Inform, Note, Confirm, AskPage});
  return prompts;
}

}  // namespace

// Returned by value: a caller's copy stays usable even if another set is installed meanwhile.
Prompts CurrentPrompts() { return Installed().get(); }

// Passing the returned set back in restores the earlier prompts.
Prompts SetPrompts(Prompts prompts) { return Installed().set(std::move(prompts)); }

}  // namespace print
