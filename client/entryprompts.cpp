/*
 * Holds the functions through which questions and messages reach the user, starting with the
 * library's popups. CurrentEntryPrompts returns the set by value, so a caller that holds one keeps
 * the same functions even when SetEntryPrompts puts others in force.
 */
#include "client/entryprompts.h"

#include <algorithm>

#include "library/popups/listchoice.h"
#include "library/popups/messagebox.h"
#include "library/popups/notify.h"
#include "library/util/replaceable.h"
#include "runtime/core/array.h"

namespace client {
namespace {

using rt::Value;

Value Texts(const std::vector<std::string>& texts) {
  return Value(rt::NewArray(std::vector<Value>(texts.begin(), texts.end())));
}

int AskNotify(const std::vector<std::string>& lines, const std::vector<std::string>& options) {
  // No options are passed on as NIL, not as an empty array.
  return Notify(Texts(lines), options.empty() ? Value() : Texts(options));
}

void ShowMessage(const std::string& text) { kpMsg(Value(text)); }

// The list box is as high as the list plus two rows and six columns wider
// than its longest entry.
int Choose(const std::vector<std::string>& items, const std::string& title) {
  size_t longest = 0;
  for (const std::string& item : items) longest = std::max(longest, item.size());
  // The single entry "STOCK" gives 1 + 2 = 3 rows and 5 + 6 = 11 columns.
  return kpAChoose(Texts(items), Value(items.size() + 2), Value(longest + 6), Value(title)).intOr(0);
}

util::Replaceable<EntryPrompts>& Installed() {
  // Made on the first call, and once only even when several threads come first together.
  static util::Replaceable<EntryPrompts> prompts(EntryPrompts{AskNotify, ShowMessage, Choose, kpTabView});
  return prompts;
}

}  // namespace

EntryPrompts CurrentEntryPrompts() { return Installed().get(); }

EntryPrompts SetEntryPrompts(EntryPrompts prompts) { return Installed().set(std::move(prompts)); }

}  // namespace client
