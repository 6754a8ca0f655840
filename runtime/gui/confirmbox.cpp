#include "runtime/gui/confirmbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <future>
#include <vector>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window.h"

namespace rt {
namespace {

struct Choice {
  QMessageBox::StandardButton button;
  int answer;
};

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
  for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at)) lines.erase(at, 1);
  for (char& c : lines)
    if (c == '\r') c = '\n';
  auto answered = std::make_shared<std::promise<int>>();
  std::future<int> answer = answered->get_future();
  std::vector<Choice> choices = buttonSet(buttons);
  // A box without an owner belongs to the application window, so that the
  // window manager keeps it above that window.
  gui::WindowPtr ownerWindow = gui::AsWindow(owner);
  if (!ownerWindow) ownerWindow = gui::AsWindow(SetAppWindow());
  gui::PostToQt([=, anchor = std::weak_ptr<gui::Window>(ownerWindow), shown = gui::ToQString(lines),
                 caption = gui::ToQString(title)] {
    auto window = gui::HoldOnQt(anchor);
    auto* box = new QMessageBox(iconOf(style), caption, shown, QMessageBox::NoButton,
                                window && window->widget() ? window->widget()->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    for (const Choice& c : choices) box->addButton(c.button);
    box->setDefaultButton(choices.front().button);
    // Closing the box is Cancel where the set has it, else its last button.
    auto cancel = std::find_if(choices.begin(), choices.end(),
                               [](const Choice& c) { return c.answer == confirm::kAnswerCancel; });
    box->setEscapeButton(cancel != choices.end() ? cancel->button : choices.back().button);
    QObject::connect(box, &QMessageBox::finished, [box, choices, answered] {
      QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
      int result = choices.back().answer;
      for (const Choice& c : choices)
        if (c.button == pressed) result = c.answer;
      answered->set_value(result);
    });
    box->open();
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {  // Qt went away with the box up
    return 0;
  }
}

}  // namespace rt
