/*
 * Asks the user through a replaceable set of callbacks, which starts out as the runtime's own
 * boxes. Notify, Message and YesNo each take a copy of the set, prefer the callback that accepts a
 * look and otherwise use a plain one, dropping the look. The copy is called after the lock is
 * released, so an open dialog does not block CurrentPrompts or SetPrompts, and a callback may
 * itself replace the prompts.
 */
#include "library/util/prompts.h"

#include "library/util/replaceable.h"
#include "runtime/core/array.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/guifiledialog.h"

namespace util {
namespace {

namespace confirm = rt::confirm;

// The options become the box's buttons Yes, No and Cancel, named in the text.
int BoxNotify(const std::vector<std::string>& lines, const std::vector<std::string>& options) {
  static const char* kButtonNames[] = {"Yes", "No", "Cancel"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  // Three or more options give Yes, No and Cancel, two give Yes and No, and one or none gives a
  // plain OK. Options from the fourth on are not shown.
  int buttons = options.size() >= 3 ? confirm::kYesNoCancel : options.size() == 2 ? confirm::kYesNo : confirm::kOk;
  if (options.size() > 1) {
    for (size_t i = 0; i < options.size() && i < 3; ++i) {
      std::string option = options[i];
      std::erase(option, '~');  // a hot key's mark, which names no button here
      text += std::string("\r") + kButtonNames[i] + ": " + option;
    }
  }
  switch (rt::ConfirmBox(rt::Value(), text, "", buttons, confirm::kIconQuestion)) {
    case confirm::kAnswerYes:
    case confirm::kAnswerOk: return 1;
    case confirm::kAnswerNo: return 2;
    // Cancel stands for option 3 only when a third option was offered; otherwise it counts as
    // closing the box.
    case confirm::kAnswerCancel: return options.size() >= 3 ? 3 : 0;
    default: return 0;
  }
}

std::string DialogName(const std::string& prompt) {
  rt::GuiFileDialog dialog;
  dialog.title = prompt;
  rt::Value chosen = dialog.open();
  return chosen.isText() ? chosen.text() : "";
}

bool BoxYesNo(const std::string& question) {
  return rt::ConfirmBox(rt::Value(), question, "", confirm::kYesNo, confirm::kIconQuestion) == confirm::kAnswerYes;
}

Replaceable<Prompts>& Installed() {
  // Built at the first call, so code that runs during static initialisation finds it ready.
  static Replaceable<Prompts> prompts(Prompts{BoxNotify, DialogName, BoxYesNo});
  return prompts;
}

}  // namespace

rt::Value WhiteOnRed() { return rt::Value(rt::NewArray({rt::gui::color::kWhite, rt::gui::color::kRed})); }

Prompts CurrentPrompts() { return Installed().get(); }

Prompts SetPrompts(Prompts prompts) { return Installed().set(std::move(prompts)); }

int Notify(const std::vector<std::string>& lines, const std::vector<std::string>& options, const BoxLook& look) {
  const Prompts prompts = CurrentPrompts();
  return prompts.notifyWithLook ? prompts.notifyWithLook(lines, options, look) : prompts.notify(lines, options);
}

void Message(const std::vector<std::string>& lines, double seconds, const BoxLook& look) {
  const Prompts prompts = CurrentPrompts();
  if (prompts.messageWithLook) {
    prompts.messageWithLook(lines, seconds, look);
  } else if (prompts.message) {
    prompts.message(lines, seconds);
  } else {
    prompts.notify(lines, {"OK"});
  }
}

bool YesNo(const std::vector<std::string>& lines, const BoxLook& look) {
  const Prompts prompts = CurrentPrompts();
  if (prompts.yesNoWithLook) return prompts.yesNoWithLook(lines, look);
  std::string question;
  // The lines "Delete?" and "Sure?" become "Delete?\rSure?"; empty lines at the start add nothing,
  // as the question is still empty then.
  for (const std::string& line : lines) question += (question.empty() ? "" : "\r") + line;
  return prompts.yesNo(question);
}

}  // namespace util
