#include "runtime/gui/controls/guipushbutton.h"

#include <QPushButton>

#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// Shows a caption on the button. Qt thread.
void showCaption(QPushButton* button, const Value& caption, const QImage& image, bool symbolFace) {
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
    button->setText(symbolFace ? gui::SymbolText(text) : gui::MnemonicCaption(text));
  }
}

}  // namespace

GuiPushButton::GuiPushButton(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                             const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Buttons);
}

QWidget* GuiPushButton::makeWidget(QWidget* parentWidget) {
  auto* button = new QPushButton(parentWidget);
  button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  button->setDefault(preSelect);
  button->setAutoDefault(false);  // Enter is the program's key
  bool symbolFace = usesSymbolFace();
  auto bitmap = caption.as<GuiBitmap>();
  showCaption(button, caption, bitmap ? gfx::ToQImage(bitmap->image()) : QImage(), symbolFace);
  QObject::connect(button, &QPushButton::clicked, [weak = weak_from_this()] {
    if (auto self = std::static_pointer_cast<Window>(weak.lock())) self->postInput(gui::event::kActivate);
  });
  return button;
}

void GuiPushButton::setCaption(const Value& newCaption) {
  caption = newCaption;
  bool symbolFace = usesSymbolFace();
  auto bitmap = caption.as<GuiBitmap>();
  widgetOp<QPushButton>([caption = caption, image = bitmap ? gfx::ToQImage(bitmap->image()) : QImage(),
                         symbolFace](QPushButton* b) { showCaption(b, caption, image, symbolFace); });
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
