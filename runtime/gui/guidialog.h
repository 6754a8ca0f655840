#pragma once
// A top-level window with a caption, a border and a drawing area that holds
// its controls. Its size is the outer size, caption and border included.

#include <memory>
#include <string>

#include "runtime/gui/drawingarea.h"
#include "runtime/gui/window.h"

namespace rt {

class GuiDialog : public gui::Window {
 public:
  GuiDialog(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
            gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiDialog"; }

  // Border codes: 4 and 7 give a fixed dialog frame, the others a sizeable one.
  static constexpr int kBorderDialog = 4;
  static constexpr int kBorderSizeable = 5;

  // Set before create().
  std::string title;
  int icon = 0;  // resource number, 0 for none
  int border = kBorderSizeable;
  bool titleBar = true;
  bool taskList = true;
  bool sysMenu = true;
  bool minButton = true;
  bool maxButton = true;
  bool alwaysOnTop = false;
  Value maxSize;  // largest outer size {w, h} the user can give it, or NIL
  Value minSize;  // smallest, or NIL; equal limits fix the size

  // Callback slot run when the user asks to close the window (NIL, NIL, self).
  Value onClose;
  // Set before create(): the window's close ends the program. Its thread's
  // main loop (DispatchMainLoop) runs onClose for it as for any window; where
  // the thread is anywhere else (a box's loop, a table or helper wait), that
  // wait ends and the close waits for the main loop
  // (EventQueue::postEndingClose), and the window stays until the program
  // ends, a box up or not.
  bool closeEndsProgram = false;

  // The parent of the dialog's controls, made by create() to fill the
  // client area. The program may place and size it (bars beside it); when
  // the dialog's size changes, it keeps its position from the client area's
  // lower-left corner and its size changes by as much as the client area's
  // did, so its distances to the four edges stay as the program left them.
  std::shared_ptr<gui::DrawingArea> drawingArea;

  // Makes the window and its drawing area.
  bool create();
  void setTitle(const std::string& text);
  void setIcon(int resource);
  // 2 application-modal: no other window of the process takes input, in any
  // thread; 1 modeless. Returns the previous state.
  int setModalState(int state);
  int modalState() const { return modalState_; }
  // Height of the caption in pixels.
  int titleBarHeight() const;
  // Set the limits after create() too; NIL removes one.
  void setMaxSize(const Value& size);
  void setMinSize(const Value& size);

  // Frame states: shown as an icon, filling the screen, or as placed.
  static constexpr int kFrameMinimized = 1;
  static constexpr int kFrameMaximized = 2;
  static constexpr int kFrameNormal = 3;
  void setFrameState(int state);
  int frameState() const;

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void close();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  // The caption and border the desktop gives a top-level window, as the
  // program lays its windows out. Where the toolkit draws them itself
  // (Wayland), its own lie around the content as a window manager's do: the
  // content keeps the size and place the program gave it.
  Frame frame() const override;
  // The client area below the menu bar holds the drawing area and the
  // windows the program places beside it.
  QWidget* childHost() const override;
  void nativePlaced() override;
  // The drawing area refers back to the dialog as its parent.
  void released() override {
    drawingArea.reset();
    onClose = Value();
  }

 private:
  // Makes the top-level widget `w` a transient of the window it belongs to
  // (its parent's, else its owner, else the application window): the window
  // manager keeps it above that window and lowers and hides it with it.
  void keepAboveOwner(QWidget* w) const;
  void applySizeLimits(QWidget* w, const Value& largest, const Value& smallest) const;
  void applyLimitsNatively();
  // Gives the native window the modal state `state`; nothing before create().
  void applyModalState(int state);

  std::atomic<int> modalState_{1};
};

using GuiDialogPtr = std::shared_ptr<GuiDialog>;

}  // namespace rt
