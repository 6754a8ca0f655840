#include "runtime/gui/controls/guipushbutton.h"

#include <QPushButton>
#include <QStyleOptionButton>

#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// `text` broken at blanks into lines that fit `width` in `metrics`, every
// blank counted (the library pads each piece to the width), each line trimmed.
QString wrapped(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(' ')) {
    QString longer = line + ' ' + word;
    if (!line.trimmed().isEmpty() && !word.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line.trimmed();
      line = word;
    } else {
      line = line.isEmpty() ? word : longer;
    }
  }
  if (!line.trimmed().isEmpty()) lines << line.trimmed();
  return lines.join('\n');
}

// Shows a caption on the button, its text broken into lines of at most
// `wrapWidth` pixels when that is above 0. Qt thread.
void showCaption(QPushButton* button, const Value& caption, const QImage& image, bool symbolFace, int wrapWidth) {
  if (!image.isNull()) {
    button->setText(QString());
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setIconSize(image.size());
  } else if (caption.isNumber()) {
    button->setText(QString());
    button->setIcon(gui::ResourceIcon(caption.intOr(0)));
  } else {
    button->setIcon(QIcon());
    std::string text = caption.textOr("");
    QString shown = symbolFace ? gui::SymbolText(text) : gui::MnemonicCaption(text);
    button->setText(wrapWidth > 0 ? wrapped(shown, button->fontMetrics(), wrapWidth) : shown);
  }
}

// A push button that shows its focus however the focus came. Qt's styles
// mark a focused button only after a move by Tab; the program moves the
// focus itself too (a box's first focus, its Up and Down), and Enter then
// presses the button the user must see.
class FocusShowingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void initStyleOption(QStyleOptionButton* option) const override {
    QPushButton::initStyleOption(option);
    if (hasFocus()) option->state |= QStyle::State_KeyboardFocusChange;
  }
};

}  // namespace

GuiPushButton::GuiPushButton(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                             const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Buttons);
}

QWidget* GuiPushButton::makeWidget(QWidget* parentWidget) {
  auto* button = new FocusShowingButton(parentWidget);
  button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  button->setDefault(preSelect);
  button->setAutoDefault(false);  // Enter is the program's key
  bool symbolFace = usesSymbolFace();
  auto bitmap = caption.as<GuiBitmap>();
  showCaption(button, caption, bitmap ? gfx::ToQImage(bitmap->image()) : QImage(), symbolFace, wrapWidth());
  QObject::connect(button, &QPushButton::clicked, [weak = weak_from_this()] {
    if (auto self = std::static_pointer_cast<Window>(gui::HoldOnQt(weak))) self->postInput(gui::event::kActivate);
  });
  return button;
}

int GuiPushButton::wrapWidth() const { return multiLine ? currentSize().w - 4 : 0; }

void GuiPushButton::setCaption(const Value& newCaption) {
  caption = newCaption;
  bool symbolFace = usesSymbolFace();
  auto bitmap = caption.as<GuiBitmap>();
  widgetOp<QPushButton>([caption = caption, image = bitmap ? gfx::ToQImage(bitmap->image()) : QImage(),
                         symbolFace, width = wrapWidth()](QPushButton* b) { showCaption(b, caption, image, symbolFace, width); });
}

void GuiPushButton::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kActivate)
    activate();
  else
    Window::handleEvent(event, mp1, mp2);
}

void GuiPushButton::activate() { runSlot(onActivate); }

void GuiPushButton::keyboard(const Value& key) {
  if (!onKeyboard.isBlock() && gui::WholeKey(key) == gui::key::kEnter)
    activate();
  else
    Window::keyboard(key);
}

}  // namespace rt
