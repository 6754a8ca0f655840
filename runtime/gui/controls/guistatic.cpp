#include "runtime/gui/controls/guistatic.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>

#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// Text of a caption for a label: CR line breaks become line feeds.
QString captionText(const std::string& text, bool symbolFace) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return symbolFace ? gui::SymbolText(lines) : gui::ToQString(lines);
}

// A number that names no system icon shows the information icon.
QStyle::StandardPixmap systemIcon(int number) {
  return gui::SystemIcon(number).value_or(QStyle::SP_MessageBoxInformation);
}

Qt::Alignment alignment(int options) {
  Qt::Alignment a = (options & 3) == GuiStatic::kCenter ? Qt::AlignHCenter
                    : (options & 3) == GuiStatic::kRight ? Qt::AlignRight
                                                         : Qt::AlignLeft;
  return a | (options & GuiStatic::kVCenter ? Qt::AlignVCenter : Qt::AlignTop);
}

// A 3-D frame draws its lit edges white, which vanishes on the light face of
// today's desktops: they take the face's mid-light shade, still lighter than
// the shaded edges, so the frame keeps its depth and shows all four sides.
void showLitEdges(QLabel* label) {
  QPalette palette = label->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Light, palette.color(group, QPalette::Midlight));
  label->setPalette(palette);
}

}  // namespace

// What the widget shows, taken from the members in the runtime thread.
struct GuiStatic::Look {
  int type = kText;
  int options = 0;
  Value caption;
  QImage image;  // of a bitmap caption
  bool symbolFace = false;
  bool across = true;  // a line runs left to right (else bottom to top)
  bool autoSize = false;
  bool filled = false;  // a background colour was given: a new caption keeps it
};

GuiStatic::GuiStatic(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                     const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {}

GuiStatic::Look GuiStatic::look() const {
  gui::Size size = currentSize();
  Value shown;
  {
    std::lock_guard lock(captionMutex_);
    shown = caption;
  }
  Look l{type, options, shown, {}, false, size.w >= size.h, autoSize,
         presParam(gui::pp::kBackground).isNumber()};
  if (auto bitmap = shown.as<GuiBitmap>()) l.image = gfx::ToQImage(bitmap->image());
  l.symbolFace = usesSymbolFace();
  return l;
}

QWidget* GuiStatic::makeWidget(QWidget* parentWidget) {
  QWidget* w = type == kGroupBox ? static_cast<QWidget*>(new QGroupBox(parentWidget))
                                 : static_cast<QWidget*>(new QLabel(parentWidget));
  showLook(w, look());
  if (autoSize) cacheGeometry(currentPos(), {w->width(), w->height()});  // as adjusted
  return w;
}

void GuiStatic::showLook(QWidget* w, const Look& l) {
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    box->setTitle(captionText(l.caption.textOr(""), l.symbolFace));
    return;
  }
  auto* label = static_cast<QLabel*>(w);
  label->setFrameStyle(QFrame::NoFrame);
  label->setAutoFillBackground(l.filled);
  label->clear();
  switch (l.type) {
    case kText:
      label->setText(captionText(l.caption.textOr(""), l.symbolFace));
      label->setAlignment(alignment(l.options));
      label->setWordWrap(l.options & kWordBreak);
      break;
    case kIcon:
    case kBitmap:
      if (!l.image.isNull())
        label->setPixmap(QPixmap::fromImage(l.image));
      else if (l.caption.isNumber())
        label->setPixmap(gui::ResourceIcon(l.caption.intOr(0)).pixmap(label->size()));
      break;
    case kSysIcon:
      label->setPixmap(QApplication::style()->standardIcon(systemIcon(l.caption.intOr(0))).pixmap(32));
      break;
    case kFgndRect:
    case kBgndRect:
    case kHalftoneRect:
      label->setAutoFillBackground(true);
      label->setBackgroundRole(l.type == kFgndRect ? QPalette::WindowText
                               : l.type == kBgndRect ? QPalette::Window
                                                     : QPalette::Mid);
      break;
    case kFgndFrame:
    case kBgndFrame:
    case kHalftoneFrame:
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
      break;
    case kRaisedBox:
    case kRecessedBox:
      label->setFrameStyle(QFrame::Panel | (l.type == kRaisedBox ? QFrame::Raised : QFrame::Sunken));
      showLitEdges(label);
      break;
    case kRaisedRect:
    case kRecessedRect:
      label->setFrameStyle(QFrame::Box | (l.type == kRaisedRect ? QFrame::Raised : QFrame::Sunken));
      showLitEdges(label);
      break;
    case kRaisedLine:
    case kRecessedLine:
      label->setFrameStyle((l.across ? QFrame::HLine : QFrame::VLine) |
                           (l.type == kRaisedLine ? QFrame::Raised : QFrame::Sunken));
      break;
    default:
      break;
  }
  if (l.autoSize) label->adjustSize();
}

void GuiStatic::setCaption(const Value& newCaption) {
  {
    std::lock_guard lock(captionMutex_);
    caption = newCaption;
  }
  configure();
}

void GuiStatic::configure() {
  widgetOp([l = look()](QWidget* w) { showLook(w, l); });
}

}  // namespace rt
