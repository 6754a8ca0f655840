// The application style, drawing every widget with one palette per colour
// scheme. Runtime only.
#pragma once

#include <QHash>
#include <QPalette>
#include <QProxyStyle>

namespace rt::gui {

// The style draws through Qt's pixmap cache under keys that name the palette
// object, not its colours, and every widget given colours of its own has a
// palette object of its own: each window made would add entries nobody asks
// for again (and, in Qt 6.4, their key texts stay for good). This style hands
// the style below a shared palette for each scheme of colours, so windows
// made again with the same colours draw from the entries already cached.
// Widgets draw in the Qt thread only, so the table needs no lock.
class SharedPaletteStyle : public QProxyStyle {
 public:
  // Over `base` (owned); null takes the application's style of the moment.
  explicit SharedPaletteStyle(QStyle* base = nullptr);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

  // How many colour schemes are kept.
  qsizetype schemes() const { return shared_.size(); }

 private:
  // The palette kept for `palette`'s colours; `palette` itself when a brush
  // is more than a colour.
  const QPalette& shared(const QPalette& palette) const;
  template <class Draw>
  void drawShared(const QStyleOption* option, Draw draw) const;

  mutable QHash<QByteArray, QPalette> shared_;
};

// Makes SharedPaletteStyle the application's style, once. Qt thread.
void InstallSharedPaletteStyle();

}  // namespace rt::gui
