#pragma once
// The native side of a browse: paints the frames its GuiBrowse hands it and
// turns scroll bar moves into runtime events. Qt thread only; it runs no
// program code and never waits for the browse's thread.

#include <QFileIconProvider>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>
#include <memory>

#include "runtime/gui/browse/browseframe.h"

namespace rt::gui {

class Window;

class BrowseWidget : public QWidget {
 public:
  BrowseWidget(QWidget* parent, std::weak_ptr<Window> browse, bool softTrack);

  // Shows `frame` from the next paint on.
  void setFrame(BrowseFrame frame);
  const BrowseFrame& frame() const { return frame_; }
  // Frames painted so far (the benchmark waits for the next one).
  long long paintCount() const { return paints_; }

  // Scroll bar events carry this in mp2.
  static constexpr int kHorizontal = 1;
  static constexpr int kVertical = 2;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeScrollBars();
  void connectScrollBar(QScrollBar* bar, int which);
  void paintColumn(QPainter& painter, const FrameColumn& column, int index);
  // The picture of an image cell at its own size; null when it has none.
  QPixmap pictureOf(const FrameImage& image) const;

  std::weak_ptr<Window> browse_;
  bool softTrack_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
  BrowseFrame frame_;
  QFileIconProvider fileIcons_;
  long long paints_ = 0;
};

}  // namespace rt::gui
