#include "runtime/gui/sharedpalettestyle_qt.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace rt::gui {
namespace {

// A program uses a handful of colour schemes; a program that makes colours
// without end starts the table afresh rather than keep them all.
constexpr qsizetype kMaxSchemes = 256;

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The palette's colours as bytes, empty when a brush is a gradient or texture.
QByteArray Scheme(const QPalette& palette) {
  QByteArray scheme;
  scheme.reserve(std::size(kGroups) * QPalette::NColorRoles * sizeof(QRgb));
  for (QPalette::ColorGroup group : kGroups)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const QBrush& brush = palette.brush(group, static_cast<QPalette::ColorRole>(role));
      if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) return {};
      const QRgb rgba = brush.style() == Qt::NoBrush ? 0 : brush.color().rgba();
      scheme.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    }
  return scheme;
}

}  // namespace

SharedPaletteStyle::SharedPaletteStyle(QStyle* base)
    : QProxyStyle(base != nullptr ? base : QStyleFactory::create(QApplication::style()->name())) {}

const QPalette& SharedPaletteStyle::shared(const QPalette& palette) const {
  const QByteArray scheme = Scheme(palette);
  if (scheme.isEmpty()) return palette;
  if (auto found = shared_.constFind(scheme); found != shared_.cend()) return *found;
  if (shared_.size() >= kMaxSchemes) shared_.clear();
  return *shared_.insert(scheme, palette);
}

// The option is the caller's; its palette is swapped for the shared one with
// the same colours while the style below draws, and put back after.
template <class Draw>
void SharedPaletteStyle::drawShared(const QStyleOption* option, Draw draw) const {
  if (option == nullptr) return draw();
  auto* drawn = const_cast<QStyleOption*>(option);
  const QPalette own = drawn->palette;
  drawn->palette = shared(own);
  draw();
  drawn->palette = own;
}

void SharedPaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
  drawShared(option, [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
}

void SharedPaletteStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  drawShared(option, [&] { QProxyStyle::drawControl(element, option, painter, widget); });
}

void SharedPaletteStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
  drawShared(option, [&] { QProxyStyle::drawComplexControl(control, option, painter, widget); });
}

void InstallSharedPaletteStyle() {
  if (dynamic_cast<SharedPaletteStyle*>(QApplication::style()) == nullptr)
    QApplication::setStyle(new SharedPaletteStyle);
}

}  // namespace rt::gui
