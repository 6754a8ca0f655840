/*
 * Builds a tab page as one Qt widget holding a tab button and a body frame, and switches it
 * between showing both parts and showing its tab alone. A click on the tab changes no page by
 * itself: it posts kTabActivate, handleEvent() passes that to tabActivate(), and the slot there
 * decides which pages to maximize or minimize. The minimized state is kept both in the widget, for
 * layout, and in minimizedNow_, for isMinimized().
 */
#include "runtime/gui/controls/guitabpage.h"

#include <QFrame>
#include <QRegion>
#include <QToolButton>
#include <cmath>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// The page's tab and body, laid out inside the page's rectangle.
class TabPageWidget : public QWidget {
 public:
  TabPageWidget(QWidget* parent, double preOffset, double postOffset, int tabHeight, bool tabOnTop)
      : QWidget(parent), tab(new QToolButton(this)), body(new QFrame(this)), preOffset_(preOffset),
        postOffset_(postOffset), tabHeight_(tabHeight), tabOnTop_(tabOnTop) {
    tab->setAutoRaise(false);
    tab->setCheckable(true);
    tab->setFocusPolicy(Qt::NoFocus);
    body->setFrameStyle(QFrame::Panel | QFrame::Raised);
    body->setAutoFillBackground(true);
  }

  // minimized_ has to be set before layoutParts(), which reads it to choose the mask. Only a page
  // being shown is raised, so minimizing leaves the stacking order alone.
  void setMinimized(bool minimized) {
    minimized_ = minimized;
    body->setVisible(!minimized);
    tab->setChecked(!minimized);
    layoutParts();
    if (!minimized) raise();
  }

  QToolButton* tab;
  QFrame* body;

 protected:
  void resizeEvent(QResizeEvent*) override { layoutParts(); }

 private:
  void layoutParts() {
    int x = static_cast<int>(std::lround(width() * preOffset_ / 100));
    // The right edge is rounded, not the width, so a neighbour starting at that percentage meets
    // it exactly. With width 400, preOffset 20 and postOffset 60, x is 80, the edge 160 and w 80.
    int w = std::max(1, static_cast<int>(std::lround(width() * (100 - postOffset_) / 100)) - x);
    int tabTop = tabOnTop_ ? 0 : height() - tabHeight_;
    tab->setGeometry(x, tabTop, w, tabHeight_);
    body->setGeometry(0, tabOnTop_ ? tabHeight_ : 0, width(), std::max(0, height() - tabHeight_));
    // A page behind the others shows only its tab: the rest lets them through.
    if (minimized_)
      setMask(QRegion(tab->geometry()));
    else
      clearMask();
  }

  double preOffset_, postOffset_;
  int tabHeight_;
  bool tabOnTop_;
  bool minimized_ = true;
};

}  // namespace

GuiTabPage::GuiTabPage(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                       const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {}

QWidget* GuiTabPage::makeWidget(QWidget* parentWidget) {
  auto* page = new TabPageWidget(parentWidget, preOffset, postOffset, tabHeight, type != kTabBottom);
  page->tab->setText(gui::MnemonicCaption(caption));
  minimizedNow_ = minimized;
  page->setMinimized(minimized);
  QObject::connect(page->tab, &QToolButton::clicked, [weak = weak_from_this(), page] {
    page->tab->setChecked(!page->body->isVisible());  // the program decides what shows
    if (auto self = std::static_pointer_cast<Window>(gui::HoldOnQt(weak))) self->post(gui::event::kTabActivate);
  });
  return page;
}

// Widgets parented to the body vanish with it on minimizing. Null until the native widget exists.
QWidget* GuiTabPage::childHost() const {
  auto* page = static_cast<TabPageWidget*>(widget());
  return page ? page->body : nullptr;
}

// makeWidget() overwrites minimizedNow_ from `minimized`, so a starting state belongs in that
// member.
void GuiTabPage::showState(bool minimize) {
  minimizedNow_ = minimize;
  widgetOp([minimize](QWidget* w) { static_cast<TabPageWidget*>(w)->setMinimized(minimize); });
}

void GuiTabPage::maximize() { showState(false); }
void GuiTabPage::minimize() { showState(true); }

void GuiTabPage::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kTabActivate)
    tabActivate();
  else
    Window::handleEvent(event, mp1, mp2);
}

void GuiTabPage::tabActivate() { runSlot(onTabActivate); }

}  // namespace rt
