/*
 * Asks the user a question in a Qt message box while the calling thread waits for the answer's
 * number. ConfirmBox() prepares the text, buttons, owner and closing answer first, then passes a
 * function that builds the box to AwaitNativeBox(); the box's finished signal sends the number
 * back through `reply`.
 */
#include "runtime/gui/confirmbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <optional>
#include <vector>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/nativebox_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window.h"

namespace rt {
namespace {

struct Choice {
  QMessageBox::StandardButton button;
  int answer;
};

// Order matters: the first button becomes the default and the last is the fallback answer. An
// unknown set gives OK alone, so the list is never empty and front() and back() are valid.
std::vector<Choice> buttonSet(int buttons) {
  using B = QMessageBox;
  switch (buttons) {
    case confirm::kOkCancel: return {{B::Ok, confirm::kAnswerOk}, {B::Cancel, confirm::kAnswerCancel}};
    case confirm::kAbortRetryIgnore:
      return {{B::Abort, confirm::kAnswerAbort}, {B::Retry, confirm::kAnswerRetry}, {B::Ignore, confirm::kAnswerIgnore}};
    case confirm::kYesNoCancel:
      return {{B::Yes, confirm::kAnswerYes}, {B::No, confirm::kAnswerNo}, {B::Cancel, confirm::kAnswerCancel}};
    case confirm::kYesNo: return {{B::Yes, confirm::kAnswerYes}, {B::No, confirm::kAnswerNo}};
    case confirm::kRetryCancel: return {{B::Retry, confirm::kAnswerRetry}, {B::Cancel, confirm::kAnswerCancel}};
    default: return {{B::Ok, confirm::kAnswerOk}};
  }
}

QMessageBox::Icon iconOf(int style) {
  // The icon is a number in these three bits, not separate flags: warning (48) equals stop plus
  // question. Other bits drop out, so 292 gives 32, the question icon.
  switch (style & 0x70) {
    case confirm::kIconStop: return QMessageBox::Critical;
    case confirm::kIconQuestion: return QMessageBox::Question;
    case confirm::kIconWarning: return QMessageBox::Warning;
    case confirm::kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int ConfirmBox(const Value& owner, const std::string& text, const std::string& title, int buttons, int style) {
  std::string lines = text;
  // Erasing the CR leaves its LF in place. This must come before lone CRs are turned into LF, or
  // each CR LF would become two line breaks.
  for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at)) lines.erase(at, 1);
  for (char& c : lines)
    if (c == '\r') c = '\n';
  std::vector<Choice> choices = buttonSet(buttons);
  // A box without an owner belongs to the application window, so that the
  // window manager keeps it above that window.
  gui::WindowPtr ownerWindow = gui::AsWindow(owner);
  if (!ownerWindow) ownerWindow = gui::AsWindow(SetAppWindow());
  // Closing the box is Cancel where the set has it, else its last button.
  auto escape = std::find_if(choices.begin(), choices.end(),
                             [](const Choice& c) { return c.answer == confirm::kAnswerCancel; });
  if (escape == choices.end()) escape = choices.end() - 1;
  // The owner is captured weakly, so a waiting box does not keep it alive. The escape button is
  // copied out because `escape` points into the local `choices`.
  std::optional<int> answer = gui::AwaitNativeBox<int>(
      [=, anchor = std::weak_ptr<gui::Window>(ownerWindow), shown = gui::ToQString(lines),
       caption = gui::ToQString(title), escapeButton = escape->button](std::function<void(int)> reply) -> QDialog* {
        // The owner may have gone by the time this runs; the box then has no parent.
        auto window = gui::HoldOnQt(anchor);
        auto* box = new QMessageBox(iconOf(style), caption, shown, QMessageBox::NoButton,
                                    window && window->widget() ? window->widget()->window() : nullptr);
        box->setAttribute(Qt::WA_DeleteOnClose);
        for (const Choice& c : choices) box->addButton(c.button);
        box->setDefaultButton(choices.front().button);
        box->setEscapeButton(escapeButton);
        QObject::connect(box, &QMessageBox::finished, [box, choices, reply] {
          QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
          // Stays the answer when no button of the set was clicked. Sets with Cancel list it last,
          // so this agrees with `escape`.
          int result = choices.back().answer;
          for (const Choice& c : choices)
            if (c.button == pressed) result = c.answer;
          reply(result);
        });
        return box;
      },
      escape->answer);
  return answer.value_or(0);
}

}  // namespace rt
