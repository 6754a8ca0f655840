/*
 * Paints the latest frame and turns scroll bar use into kScroll events for the browse. setFrame
 * stores a frame, brings the bars in line with it and asks for a repaint; paintEvent draws from
 * the stored frame alone, so a repaint after exposure or a change of focus needs nothing from the
 * runtime thread. The bars do not move the rows or columns themselves: connectScrollBar posts the
 * wish, the browse moves its cursor or its columns, and the result comes back as another frame.
 */
#include "runtime/gui/browse/browsewidget_qt.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include "runtime/core/array.h"
#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/browse/guibrowse.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/window_qt.h"
#include "runtime/os/filename_qt.h"

namespace rt::gui {
namespace {

// Pixels kept free left and right of a text. A heading has the same amount in total above and
// below its lines, half of it above the first.
constexpr int kTextPadding = 4;

Qt::Alignment textAlignment(int align) {
  const Qt::Alignment horizontal = align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
  return horizontal | Qt::AlignVCenter;
}

// The navigation request a scroll bar action stands for; 0 for a slider move.
int requestOf(int action) {
  // Used for the vertical bar, whose steps and pages are moves through records rather than
  // distances on the slider.
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return navigation::kNextLine;
    case QAbstractSlider::SliderSingleStepSub: return navigation::kPrevLine;
    case QAbstractSlider::SliderPageStepAdd: return navigation::kNextPage;
    case QAbstractSlider::SliderPageStepSub: return navigation::kPrevPage;
    case QAbstractSlider::SliderToMinimum: return navigation::kGoTop;
    case QAbstractSlider::SliderToMaximum: return navigation::kGoBottom;
    default: return 0;
  }
}

// Draws `picture` centred in `box`, scaled down (keeping its shape) when it
// is larger; a null picture draws nothing.
void paintPicture(QPainter& painter, const QPixmap& picture, const QRect& box) {
  if (picture.isNull()) return;
  // The size counts in layout units, not stored pixels: a 64 pixel wide pixmap with a device pixel
  // ratio of 2 is 32 wide here.
  QSize size = picture.deviceIndependentSize().toSize();
  // Example: a 64 x 32 picture in a 32 x 20 box becomes 32 x 16, as the width is the tighter
  // limit. A smaller picture keeps its size.
  if (size.width() > box.width() || size.height() > box.height()) size.scale(box.size(), Qt::KeepAspectRatio);
  QRect place(QPoint(), size);
  place.moveCenter(box.center());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(place, picture);
  painter.restore();
}

}  // namespace

// Tries pixels, then the system icon, then the file, and stops at the first that gives a picture.
// It runs while painting, since the style and the icon provider belong to the Qt thread.
QPixmap BrowseWidget::pictureOf(const FrameImage& image) const {
  constexpr int kLargeIcon = 32;
  constexpr int kSmallIcon = 16;
  if (!image.pixels.isNull()) return QPixmap::fromImage(gfx::ToQImage(image.pixels));
  if (auto standard = SystemIcon(image.systemIcon)) return style()->standardIcon(*standard).pixmap(kLargeIcon);
  if (!image.file.empty())
    return fileIcons_.icon(QFileInfo(os::QtNativeName(image.file)))
        .pixmap(image.smallIcon ? kSmallIcon : kLargeIcon);
  return {};
}

BrowseWidget::BrowseWidget(QWidget* parent, std::weak_ptr<Window> browse, bool softTrack)
    : QWidget(parent), browse_(std::move(browse)), softTrack_(softTrack),
      vertical_(new QScrollBar(Qt::Vertical, this)), horizontal_(new QScrollBar(Qt::Horizontal, this)) {
  setMouseTracking(true);
  // Qt does not clear the widget before a paint with this attribute, so paintEvent has to fill the
  // whole area itself before it draws the columns.
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (QScrollBar* bar : {vertical_, horizontal_}) {
    // A click on a bar must not take the keyboard focus from the browse: its keys would stop and
    // the cursor would change to the colours for no focus.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
  }
  // The same 0 to 100 scale as the frame's vValue. The horizontal range comes with each frame, as
  // it depends on the number of scrollable columns.
  vertical_->setRange(0, 100);
  vertical_->setPageStep(10);
  horizontal_->setPageStep(1);
  connectScrollBar(vertical_, kVertical);
  connectScrollBar(horizontal_, kHorizontal);
}

void BrowseWidget::connectScrollBar(QScrollBar* bar, int which) {
  // mp1 is {position, navigation request} and mp2 tells the bar. The weak pointer is locked for
  // each event, so a browse that is gone gets nothing and the widget does not keep it alive.
  auto send = [this, which](int value, int request) {
    if (auto browse = browse_.lock()) browse->post(event::kScroll, NewArray({value, request}), which);
  };
  // Qt emits actionTriggered when sliderPosition() already has the new place but value() still has
  // the old one, hence sliderPosition() below.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, which, send](int action) {
    const int request = which == kVertical ? requestOf(action) : 0;
    if (request != 0) {
      send(0, request);
    } else if (action == QAbstractSlider::SliderMove && !(which == kVertical && softTrack_)) {
      // With softTrack_ a drag of the vertical slider posts nothing here; sliderReleased then
      // sends the final place.
      send(bar->sliderPosition(), which == kVertical ? navigation::kGoPosition : 0);
    } else if (which == kHorizontal && action != QAbstractSlider::SliderNoAction) {
      // Steps, pages and jumps of the horizontal bar need no request: the position is itself the
      // number of columns scrolled off.
      send(bar->sliderPosition(), 0);
    }
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [bar, which, send] {
    send(bar->sliderPosition(), which == kVertical ? navigation::kGoPosition : 0);
  });
}

void BrowseWidget::setFrame(BrowseFrame frame) {
  frame_ = std::move(frame);
  {
    QSignalBlocker quietV(vertical_), quietH(horizontal_);
    // A slider the user holds keeps its place; a frame worked out a little earlier would otherwise
    // pull it back under the mouse.
    if (!vertical_->isSliderDown()) vertical_->setValue(frame_.vValue);
    // The range goes first because setValue clamps to the range in force.
    horizontal_->setRange(0, frame_.hMaximum);
    if (!horizontal_->isSliderDown()) horizontal_->setValue(frame_.hValue);
  }
  vertical_->setVisible(frame_.vScroll);
  horizontal_->setVisible(frame_.hScroll);
  placeScrollBars();
  update();
}

void BrowseWidget::resizeEvent(QResizeEvent*) { placeScrollBars(); }

// Where both bars show, each stops short of the corner. With a width of 400 and an extent of 16
// the vertical bar starts at x 384 and the horizontal one is 384 wide.
void BrowseWidget::placeScrollBars() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int vWidth = frame_.vScroll ? extent : 0;
  const int hHeight = frame_.hScroll ? extent : 0;
  vertical_->setGeometry(width() - vWidth, 0, vWidth, height() - hHeight);
  horizontal_->setGeometry(0, height() - hHeight, width() - vWidth, hHeight);
}

void BrowseWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.fillRect(rect(), ToQColor(frame_.background, pal));
  painter.setFont(FontFromCompoundName(frame_.font));
  // Columns are passed with their index + 1, the way cursorColumn counts them.
  for (size_t i = 0; i < frame_.columns.size(); ++i) paintColumn(painter, frame_.columns[i], static_cast<int>(i) + 1);
  ++paints_;
}

void BrowseWidget::paintColumn(QPainter& painter, const FrameColumn& column, int index) {
  const QPalette& pal = palette();
  painter.save();
  // The clip keeps a partly scrolled column from painting over the frozen columns beside it, and
  // keeps lines and cells above the horizontal scroll bar.
  painter.setClipRect(QRect(column.clipLeft, 0, column.clipRight - column.clipLeft, frame_.dataBottom));
  const QRect head(column.x, 0, column.width, frame_.headingHeight);
  painter.fillRect(head, ToQColor(column.headingBackground, pal));
  painter.setPen(ToQColor(column.headingForeground, pal));
  // At least 1, so that a column without heading texts does not divide by zero below.
  const int lines = std::max<int>(1, static_cast<int>(column.heading.size()));
  // Example: a heading 36 high with two lines gives (36 - 4) / 2 = 16 a line, at y 2 and y 18.
  const int lineHeight = (frame_.headingHeight - kTextPadding) / lines;
  for (int line = 0; line < static_cast<int>(column.heading.size()); ++line) {
    const QRect text(column.x + kTextPadding, kTextPadding / 2 + line * lineHeight, column.width - 2 * kTextPadding,
                     lineHeight);
    painter.drawText(text, textAlignment(column.headingAlign), ToQString(column.heading[line]));
  }
  painter.setPen(pal.color(QPalette::Mid));
  painter.drawLine(head.bottomLeft(), head.bottomRight());
  painter.drawLine(head.topRight(), head.bottomRight());

  // Read at paint time, so the cursor changes colours with the focus without a new frame.
  const bool focus = hasFocus();
  for (int row = 0; row < static_cast<int>(column.cells.size()); ++row) {
    const FrameCell& cell = column.cells[row];
    const QRect box(column.x, frame_.headingHeight + row * frame_.rowHeight, column.width, frame_.rowHeight);
    // Rows here count from 0 and cursorRow from 1, so a cursorRow of 0 matches no row. A
    // cursorColumn of 0 marks the row in every column.
    const bool cursor = frame_.cursorRow == row + 1 && (frame_.cursorColumn == 0 || frame_.cursorColumn == index);
    const long long fg = cursor ? (focus ? frame_.hiliteForeground : frame_.hiliteBlurForeground) : cell.foreground;
    const long long bg = cursor ? (focus ? frame_.hiliteBackground : frame_.hiliteBlurBackground) : cell.background;
    painter.fillRect(box, ToQColor(bg, pal));
    if (column.images) {
      paintPicture(painter, pictureOf(cell.image), box);
    } else {
      painter.setPen(ToQColor(fg, pal));
      painter.drawText(box.adjusted(kTextPadding, 0, -kTextPadding, 0), textAlignment(column.dataAlign),
                       ToQString(cell.text));
    }
    if (frame_.rowLines) {
      painter.setPen(pal.color(QPalette::Midlight));
      painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
  }
  if (frame_.columnLines) {
    painter.setPen(pal.color(QPalette::Midlight));
    // The last pixel inside the column, so the line is not cut off by the clip.
    const int right = column.x + column.width - 1;
    painter.drawLine(right, frame_.headingHeight, right, frame_.dataBottom);
  }
  painter.restore();
}

}  // namespace rt::gui
