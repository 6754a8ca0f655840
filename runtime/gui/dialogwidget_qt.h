#pragma once
// The native side of a dialog: a top-level widget holding an optional menu
// bar across its top and, below it, the client area that holds the
// drawing area and whatever else the program places there. Runtime only.

#include <QEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace rt::gui {

class DialogWidget : public QWidget {
 public:
  explicit DialogWidget(QWidget* parent) : QWidget(parent, Qt::Window), client_(new QWidget(this)) {
    client_->setObjectName("clientArea");
  }

  // The client area: below the menu bar, the rest of the widget.
  QWidget* client() const { return client_; }
  // Shows `bar` across the top; the client area shrinks by its height.
  void setMenuBar(QMenuBar* bar) {
    menuBar_ = bar;
    placeClient();
  }
  // Lays out the menu bar and the client area for the widget's size.
  void placeClient() {
    int barHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), barHeight);
    client_->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { placeClient(); }
  // The bar asks for this when its menus come or change, and so its height.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) placeClient();
    return QWidget::event(e);
  }

 private:
  QWidget* client_;
  QPointer<QMenuBar> menuBar_;
};

}  // namespace rt::gui
