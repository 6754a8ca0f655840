// Every window class on one dialog, and the behaviour of each control that
// the program relies on.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QWidgetAction>
#include <fstream>
#include <tuple>
#include <thread>

#include "runtime/core/codeblock.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/controls/gui3state.h"
#include "runtime/gui/controls/guicheckbox.h"
#include "runtime/gui/controls/guicombobox.h"
#include "runtime/gui/controls/guilistbox.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/controls/guimenubar.h"
#include "runtime/gui/controls/guimle.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guiradiobutton.h"
#include "runtime/gui/controls/guiscrollbar.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guispinbutton.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/controls/guitabpage.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/guiclipboard.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/guifiledialog.h"
#include "runtime/gui/guihelp.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;
using testing::ShownMessageBox;
using testing::Type;

// Builds the window most tests here start from. The title and border are set before create(),
// which builds the native window from them. A failed create() is recorded with EXPECT because
// ASSERT needs a function returning void, so the caller gets the pointer even then.
GuiDialogPtr MakeDialog(Size size, const std::string& title = "Test") {
  auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{60, 60}, size);
  dialog->title = title;
  dialog->border = GuiDialog::kBorderDialog;
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// Makes a control of class T on `parent` at a place given in the program's
// 20-pixel rows and 10-pixel columns (row 1 at the top of a parent `rows` high).
template <class T>
std::shared_ptr<T> Place(const Value& parent, int parentRows, double row, double col, double rows,
                         double cols, const std::function<void(T&)>& setup = {}) {
  // The position is that of the control's lower left corner, counted upwards, so the row has to be
  // turned over. In a parent 17 rows high, row 1 with height 1 gives (17 - 1 - 1 + 1) * 20 = 320,
  // and the control ends at 340, the parent's top. Row 16 with height 1.5 gives 10. The casts come
  // after the multiplication, so half rows keep their pixels.
  Point pos{static_cast<int>(col * 10), static_cast<int>((parentRows - row - rows + 1) * 20)};
  auto control = std::make_shared<T>(parent, Value(), pos, Size{static_cast<int>(cols * 10), static_cast<int>(rows * 20)});
  // The setup has to run before create(): members such as type, caption and bufferLength are read
  // when the native widget is made, and a member changed later may need configure() to take
  // effect.
  if (setup) setup(*control);
  EXPECT_TRUE(control->create()) << control->className();
  return control;
}

// Counts child and hidden widgets as well as windows. Qt's widget list belongs to the GUI thread,
// so the count is taken there.
int LiveWidgets() { return CallOnQt([] { return static_cast<int>(QApplication::allWidgets().size()); }); }

// Encodes the image in memory, giving the same bytes a PNG file would hold. The byte array is
// declared before the buffer that writes into it, so it outlives the buffer.
QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Builds a full dialog, changes its controls, shows it and tears it down, then looks for leaks on
// both sides: weak pointers tell whether a program object survived, and the widget count tells
// whether a native widget did. Both checks need the inner block closed first, since its local
// pointers keep the objects alive.
TEST(Controls, OneOfEveryClassIsCreatedChangedShownAndDestroyedWithoutLeaks) {
  RunScenario([] {
    // Taken before the dialog exists, so widgets that were already there do not count as leaks at
    // the end.
    int widgetsBefore = LiveWidgets();
    // Weak pointers, because strong ones would themselves keep the objects alive and hide a leak.
    // The list stands outside the block so that it can be asked after the block's pointers are
    // gone.
    std::vector<std::weak_ptr<Object>> made;
    {
      constexpr int kRows = 17;
      GuiDialogPtr dialog = MakeDialog({8 + 54 * 10, 28 + kRows * 20 + 22}, "Client Details");
      auto bar = std::make_shared<GuiMenuBar>(Value(dialog));
      ASSERT_TRUE(bar->create());
      auto fileMenu = std::make_shared<GuiMenu>(Value(bar));
      fileMenu->title = "~File";
      ASSERT_TRUE(fileMenu->create());
      // A menu item is an array of caption, block or submenu, style and attributes, and the
      // trailing entries can be left out. The tilde stands before the mnemonic letter; the native
      // menu gets an ampersand in its place.
      fileMenu->addItem(Value(NewArray({"~Open...\tCtrl+O", Value()})));
      fileMenu->addItem(Value(NewArray({Value(), Value(), GuiMenu::kStyleSeparator})));
      fileMenu->addItem(Value(NewArray({"E~xit", Value()})));
      bar->addItem(Value(NewArray({Value(fileMenu), Value()})));
      bar->addItem(Value(NewArray({"~Help", Value()})));
      PumpPending();
      // The row count comes from the drawing area as it is once the menu bar is in place and
      // pending events have run, not from kRows. The division drops a partial row, so row 1 may
      // start a few pixels below the top edge.
      int rows = dialog->drawingArea->currentSize().h / 20;
      Value area(dialog->drawingArea);

      auto label = Place<GuiStatic>(area, rows, 1, 1, 1, 10, [](GuiStatic& s) { s.caption = "FIN:"; });
      auto sle = Place<GuiSle>(area, rows, 1, 12, 1, 12, [](GuiSle& s) { s.bufferLength = 7; });
      auto name = Place<GuiStatic>(area, rows, 2, 1, 1, 10, [](GuiStatic& s) { s.caption = "Legal name:"; });
      auto combo = Place<GuiComboBox>(area, rows, 2, 12, 1, 20);
      auto group = Place<GuiStatic>(area, rows, 3, 1, 5, 25, [](GuiStatic& s) {
        s.type = GuiStatic::kGroupBox;
        s.caption = "Options";
      });
      Value inGroup(group);
      // Controls in the group box count rows from the box's own top, hence 5 parent rows, the
      // height of the group. Row 2 gives (5 - 2 - 1 + 1) * 20 = 60 in a box 100 high, which leaves
      // row 1 free for the caption.
      auto check = Place<GuiCheckBox>(inGroup, 5, 2, 1, 1, 22, [](GuiCheckBox& c) { c.caption = "~Can carry"; });
      auto radio = Place<GuiRadioButton>(inGroup, 5, 3, 1, 1, 11, [](GuiRadioButton& r) { r.caption = "~Shared"; });
      auto three = Place<Gui3State>(inGroup, 5, 4, 1, 1, 22, [](Gui3State& t) { t.caption = "~Updated"; });
      auto list = Place<GuiListBox>(area, rows, 3, 28, 5, 14);
      auto spin = Place<GuiSpinButton>(area, rows, 3, 44, 1, 8);
      auto scroll = Place<GuiScrollBar>(area, rows, 4, 44, 4, 2);
      auto tabA = Place<GuiTabPage>(area, rows, 9, 1, 5, 52, [](GuiTabPage& t) {
        t.caption = "~Notes";
        // The offsets are the percentages of the page width left free before and after the tab. 0
        // and 80 put this tab on the first 20 percent; 20 and 60 put the other page's tab on the
        // next 20, so the two pages can share one place without their tabs overlapping.
        t.preOffset = 0;
        t.postOffset = 80;
        t.minimized = false;
      });
      auto tabB = Place<GuiTabPage>(area, rows, 9, 1, 5, 52, [](GuiTabPage& t) {
        t.caption = "~History";
        t.preOffset = 20;
        t.postOffset = 60;
      });
      auto mle = Place<GuiMle>(Value(tabA), 4, 1, 1, 4, 51, [](GuiMle& m) { m.wordWrap = true; });
      auto raised = Place<GuiStatic>(area, rows, 14, 1, 1, 52, [](GuiStatic& s) { s.type = GuiStatic::kRecessedLine; });
      auto icon = Place<GuiStatic>(area, rows, 15, 1, 2, 4, [](GuiStatic& s) {
        s.type = GuiStatic::kSysIcon;
        s.caption = 12;
      });
      auto bitmap = std::make_shared<GuiBitmap>();
      QImage swatch(28, 28, QImage::Format_RGB32);
      swatch.fill(QColor(40, 90, 160));
      // setBuffer() takes the bytes of an encoded image file, not raw pixels, which is why the
      // swatch goes through PNG first.
      ASSERT_TRUE(bitmap->setBuffer(PngBytes(swatch).toStdString()));
      auto picture = Place<GuiStatic>(area, rows, 15, 6, 2, 4, [&](GuiStatic& s) {
        s.type = GuiStatic::kBitmap;
        s.caption = Value(bitmap);
      });
      auto ok = Place<GuiPushButton>(area, rows, 16, 32, 1.5, 10, [](GuiPushButton& b) { b.caption = "~OK"; });
      auto cancel = Place<GuiPushButton>(area, rows, 16, 43, 1.5, 10, [](GuiPushButton& b) { b.caption = "~Cancel"; });
      auto popup = std::make_shared<GuiMenu>(AppDesktop());
      ASSERT_TRUE(popup->create());
      popup->addItem(Value(NewArray({"Cu~t", Value()})));

      // Change each one as the program does.
      sle->setData(Value("8812345 and more"));
      EXPECT_EQ(sle->editBuffer(), "8812345") << "cut to the buffer length";
      for (const char* item : {"Halden Fisheries", "Trelvik Quota Ltd", "Vorn Marine"}) combo->addItem(item);
      combo->setData("Trelvik Quota Ltd");
      // Setting the field to the text of an item also selects that item. Item numbers start at 1,
      // so the second company is 2.
      EXPECT_EQ(combo->selectedItem(), 2);
      check->setData(Value(true));
      three->setData(Value(2));
      EXPECT_EQ(three->editBuffer().intOr(-1), 2);
      for (const char* stock : {"CRA1", "PAU5A", "SNA8", "TAR1"}) list->addItem(stock);
      list->setData(Value(2));
      // The list box answers with an array of item numbers even when one item is chosen, so the
      // number has to be read from its first element.
      EXPECT_EQ(list->getData().array()->get(1).intOr(0), 2);
      // The second element of the answer is 100, the count of values from 0 to 99 with both ends
      // included.
      EXPECT_EQ(spin->setNumLimits(0, 99).array()->get(2).intOr(0), 100);
      // A value beyond the limits is brought to the nearer one, and the call returns the value
      // actually stored: 120 becomes 99.
      EXPECT_EQ(spin->setData(120), 99);
      scroll->setRange(Value(NewArray({1, 50})));
      scroll->setScrollBoxSize(10);
      scroll->setData(20);
      mle->setData(Value("Stock reviewed in March.\r\nCarry rule applies."));
      label->setCaption(Value("FIN:"));
      dialog->show();
      SetAppFocus(Value(sle));
      PumpPending();

      // The picture is written to the working directory for a person to look at. The test checks
      // that it could be saved, not what it shows.
      QString png = QDir::current().absoluteFilePath("gui_all_controls.png");
      EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->grab().save(png); }));
      // The pointers have different types, so the list names ObjectPtr to convert them to one.
      // These strong copies go away when the loop ends; kept any longer, they would make the
      // expiry check below fail.
      for (auto object : std::initializer_list<ObjectPtr>{dialog, bar, fileMenu, label, sle, name, combo, group, check,
                                                          radio, three, list, spin, scroll, tabA, tabB, mle, raised, icon,
                                                          picture, ok, cancel, popup, bitmap})
        made.push_back(object);
      // The popup belongs to the desktop and not to the dialog, so destroying the dialog would not
      // take it along.
      popup->destroy();
      dialog->destroy();
      // The local pointer still holds the entry field's object here, so its status can be read
      // although its window is gone.
      EXPECT_EQ(sle->status(), kNotCreated) << "destroying the window destroys its controls";
    }
    PumpPending();  // events still queued hold their targets until fetched
    CallOnQt([] {});
    for (const auto& weak : made) EXPECT_TRUE(weak.expired()) << "an object outlived the window";
    // Widgets released with deleteLater() stay in Qt's list until their deferred delete event is
    // handled. Sending those events now keeps widgets that are merely waiting for deletion from
    // being counted as leaks.
    CallOnQt([] { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    EXPECT_EQ(LiveWidgets(), widgetsBefore) << "a native widget outlived its object";
  });
}

TEST(Controls, ListBoxReportsMarkedAndSelectedItems) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto list = std::make_shared<GuiListBox>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{200, 120});
    ASSERT_TRUE(list->create());
    for (const char* item : {"one", "two", "three"}) list->addItem(item);
    std::vector<int> marked, selected;
    list->onItemMarked = NewBlock([&](ValueList& a) { marked.push_back(a[0].intOr(0)); return Value(); });
    list->onItemSelected = NewBlock([&](ValueList& a) { selected.push_back(a[0].intOr(0)); return Value(); });
    // Puts the mark on item 1, so that the Down key below has a known start and must report item
    // 2.
    list->setData(Value(1));
    SetAppFocus(Value(list));
    PumpPending();
    Type(list, Qt::Key_Down);  // native: moves the mark
    Type(list, Qt::Key_Return);  // the program's: selects
    PumpPending();
    // The check is fatal because back() on an empty vector is undefined. Just the last mark is
    // compared, so reports caused by setData() or by gaining the focus do not matter; the
    // selections are compared in full.
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.back(), 2);
    EXPECT_EQ(selected, std::vector<int>{2});
    // Deleting an item moves the later ones up, so "two" becomes item 1. Asking for a number past
    // the end gives an empty text rather than an error.
    list->delItem(1);
    EXPECT_EQ(list->numItems(), 2);
    EXPECT_EQ(list->getItem(1), "two");
    EXPECT_EQ(list->getItem(3), "");
    dialog->destroy();
  });
}

TEST(Controls, MultiLineEditCountsLineEndsAsTwoCharacters) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300});
    auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
    mle->wordWrap = false;
    ASSERT_TRUE(mle->create());
    mle->setData(Value("ab\r\ncd\r\n\r\nef"));
    struct LineCase {
      int line, start;
    };
    // Positions start at 1 and both CR and LF count. In this text c is at 5, the empty third line
    // starts at 9 with its own CR, and e is at 11. Line numbers outside 1 to 4 give 0.
    for (LineCase c : {LineCase{1, 1}, {2, 5}, {3, 9}, {4, 11}, {5, 0}, {0, 0}})
      EXPECT_EQ(mle->charFromLine(c.line), c.start) << "line " << c.line;
    for (auto [at, line] : {std::pair{1, 1}, {3, 1}, {5, 2}, {9, 3}, {12, 4}, {14, 0}})
      EXPECT_EQ(mle->lineFromChar(at), line) << "position " << at;
    // Inserts before the character at position 5, the c. The three characters added are X, CR and
    // LF, so deleting 3 from position 5 restores the text exactly.
    mle->insert(5, "X\r\n");
    EXPECT_EQ(mle->editBuffer(), "ab\r\nX\r\ncd\r\n\r\nef");
    EXPECT_TRUE(mle->changed());
    mle->deleteText(5, 3);
    EXPECT_EQ(mle->editBuffer(), "ab\r\ncd\r\n\r\nef");
    // Marks "cd": the first number is the position of c, the second the position just after d. The
    // cursor goes to the end of the mark, as pos() confirms with 7.
    mle->setMarked(Value(NewArray({5, 7})));
    Value marked = mle->queryMarked();
    EXPECT_EQ(marked.array()->get(1).intOr(0), 5);
    EXPECT_EQ(marked.array()->get(2).intOr(0), 7);
    EXPECT_EQ(mle->pos(), 7);

    // Typing natively keeps the program's copy with CR LF line ends.
    SetAppFocus(Value(mle));
    PumpPending();
    // End also drops the mark. With "cd" still marked, Return would replace it instead of opening
    // a new line after it.
    Type(mle, Qt::Key_End);
    Type(mle, Qt::Key_Return);
    testing::TypeText(mle, "g");
    PumpPending();
    EXPECT_EQ(mle->editBuffer(), "ab\r\ncd\r\ng\r\n\r\nef");
    // Without a position the text goes in at the cursor. The g typed before is at position 9,
    // which leaves the cursor at 10; two characters more bring it to 12.
    mle->insert("hi");
    EXPECT_EQ(mle->editBuffer(), "ab\r\ncd\r\nghi\r\n\r\nef") << "at the cursor";
    EXPECT_EQ(mle->pos(), 12) << "the cursor ends after the insert";
    dialog->destroy();
  });
}

TEST(Controls, MultiLineEditTakesChangedSettingsOnConfigure) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300});
    auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
    ASSERT_TRUE(mle->create());
    // Asks the native widget rather than the object, on the GUI thread. The cast relies on GuiMle
    // using a QPlainTextEdit.
    auto readOnly = [&] { return CallOnQt([&] { return static_cast<QPlainTextEdit*>(mle->widget())->isReadOnly(); }); };
    mle->editable = false;
    EXPECT_FALSE(readOnly()) << "a member alone changes nothing";
    // configure() hands the changed members over to the existing widget, so settings can change
    // without destroying and creating the control again.
    mle->configure();
    EXPECT_TRUE(readOnly());
    SetAppFocus(Value(mle));
    PumpPending();
    testing::TypeText(mle, "x");
    PumpPending();
    EXPECT_EQ(mle->editBuffer(), "") << "nothing typed into a read-only edit";
    mle->editable = true;
    mle->configure();
    EXPECT_FALSE(readOnly());
    dialog->destroy();
  });
}

// A read-only text (a box's list of rows) keeps the keys that move, mark and
// copy; Enter, Space and the characters go on to its window, as a box's
// "Press Enter to Continue" needs after a click in the list.
TEST(Controls, AReadOnlyMultiLineEditHandsEnterSpaceAndCharactersToItsWindow) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300});
    std::vector<int> keys;
    // The recorder collects the keys that reach the dialog. A key the edit uses itself must
    // therefore not appear in the list.
    dialog->onKeyboard = testing::Recorder(keys);
    struct Case {
      bool editable;
      std::vector<int> toWindow;
      std::string text;
    };
    // The same five keys go to both edits. In the editable one, Down and Home lead to the start of
    // "two", Return opens an empty line before it, and the space and x land in front of it. The
    // read-only one passes these last three on in that order and keeps its text unchanged.
    const Case cases[] = {
        {false, {key::kEnter, key::kSpace, 'x'}, "one\r\ntwo\r\nthree"},
        {true, {}, "one\r\n\r\n xtwo\r\nthree"},
    };
    for (const Case& c : cases) {
      const std::string what = c.editable ? "editable" : "read-only";
      auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
      mle->editable = c.editable;
      ASSERT_TRUE(mle->create());
      mle->setData(Value("one\r\ntwo\r\nthree"));
      SetAppFocus(Value(mle));
      PumpPending();
      // Anything recorded while the edit was made and given the focus is dropped, so the
      // comparison covers the typed keys alone.
      keys.clear();
      // Down and Home move (or, read-only, scroll) within the text, whatever follows.
      for (Qt::Key k : {Qt::Key_Down, Qt::Key_Home, Qt::Key_Return, Qt::Key_Space, Qt::Key_X}) Type(mle, k);
      PumpPending();
      EXPECT_EQ(keys, c.toWindow) << what;
      EXPECT_EQ(mle->editBuffer(), c.text) << what;
      mle->destroy();
    }
    // Made editable, it keeps them again.
    auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
    // Starts read-only and is switched afterwards, which shows that the handling of keys follows
    // the current setting and not the one at creation. Return in the empty text then gives one CR
    // LF and reaches no window.
    mle->editable = false;
    ASSERT_TRUE(mle->create());
    mle->editable = true;
    mle->configure();
    SetAppFocus(Value(mle));
    PumpPending();
    keys.clear();
    Type(mle, Qt::Key_Return);
    PumpPending();
    EXPECT_EQ(keys, std::vector<int>{});
    EXPECT_EQ(mle->editBuffer(), "\r\n");
    dialog->destroy();
  });
}

TEST(Controls, MultiLineEditCutsToItsBufferOnlyTheTextItEdits) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300});
    // 64 KB of notes, as a long-kept notes file grows to: past the buffer.
    std::string notes;
    // Adds whole lines until the text has at least 65536 characters. It may run a little past
    // that, so the cases below use notes.size() rather than the round number.
    for (int i = 1; notes.size() < 64 * 1024; ++i) notes += "Note " + std::to_string(i) + " of the imports\r\n";
    struct Case {
      bool editable;
      int bufferLength;
      std::size_t kept;
    };
    for (Case c : {Case{false, 32000, notes.size()}, Case{false, 10, notes.size()}, Case{true, 32000, 32000},
                   Case{true, 10, 10}}) {
      auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
      mle->editable = c.editable;
      mle->bufferLength = c.bufferLength;
      ASSERT_TRUE(mle->create());
      mle->setData(Value(notes));
      // Qt returns the text with bare LF line ends. They are turned back into CR LF so that
      // lengths and contents can be compared with the program's copy.
      const std::string shown = CallOnQt([&] {
        return FromQString(static_cast<QPlainTextEdit*>(mle->widget())->toPlainText().replace("\n", "\r\n"));
      });
      const std::string what = std::string(c.editable ? "editable" : "read-only") + ", buffer " +
                               std::to_string(c.bufferLength);
      // Lengths first: a 64 KB text in a failure message says nothing.
      const std::string buffer = mle->editBuffer().textOr("");
      EXPECT_EQ(shown.size(), c.kept) << what << ": the text shown";
      EXPECT_EQ(buffer.size(), c.kept) << what << ": the program's copy";
      // The texts are compared inside one boolean, so a failure prints the short description
      // instead of both texts.
      EXPECT_TRUE(shown == notes.substr(0, c.kept) && buffer == shown) << what << ": the text is not the start of the notes";
      mle->destroy();
    }
    dialog->destroy();
  });
}

TEST(Controls, CheckBoxesToggleNativelyAndWriteThroughTheDataLink) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    Value linked(false);
    auto check = std::make_shared<GuiCheckBox>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{200, 20});
    check->caption = "Carry";
    // The link works both ways: called with a value it stores it, called without it just answers.
    // setData() with no argument reads the start value through it, and getData() writes the
    // current one back, which is why linked is checked after getData() has been called.
    check->dataLink = NewBlock([&](ValueList& a) {
      if (!a.empty()) linked = a[0];
      return linked;
    });
    ASSERT_TRUE(check->create());
    auto three = std::make_shared<Gui3State>(Value(dialog->drawingArea), Value(), Point{10, 60}, Size{200, 20});
    ASSERT_TRUE(three->create());
    std::vector<Value> states;
    check->onSelected = NewBlock([&](ValueList& a) { states.push_back(a[0]); return Value(); });
    check->setData();  // from the link
    SetAppFocus(Value(check));
    PumpPending();
    Type(check, Qt::Key_Space);
    PumpPending();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], Value(true));
    EXPECT_EQ(check->getData(), Value(true));
    EXPECT_EQ(linked, Value(true)) << "getData stores through the link";

    std::vector<int> seen;
    // Three clicks go once round the states, starting from 0. The event queue is pumped after each
    // click so that the program's copy is up to date before it is read.
    for (int i = 0; i < 3; ++i) {
      CallOnQt([&] { QTest::mouseClick(three->widget(), Qt::LeftButton, {}, QPoint(8, 10)); });
      PumpPending();
      seen.push_back(three->editBuffer().intOr(-1));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0})) << "marked, undetermined, not marked";
    dialog->destroy();
  });
}

TEST(Controls, TabPagesReportTheirTabAndShowOnlyTheFrontPage) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300});
    auto page = [&](const char* caption, int pre, bool minimized) {
      auto p = std::make_shared<GuiTabPage>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
      p->caption = caption;
      p->preOffset = pre;
      // Keeps each tab at 20 percent of the width, since the two offsets add up to 80. On 360
      // pixels the first tab covers 0 to 72 and the second 72 to 144.
      p->postOffset = 80 - pre;
      p->minimized = minimized;
      EXPECT_TRUE(p->create());
      return p;
    };
    auto first = page("~One", 0, false);
    auto second = page("~Two", 20, true);
    auto onSecond = std::make_shared<GuiSle>(Value(second), Value(), Point{10, 10}, Size{100, 24});
    ASSERT_TRUE(onSecond->create());
    int activated = 0;
    // A click on a tab merely reports it. Bringing the page to the front is up to the handler,
    // which maximizes this page and minimizes the other.
    second->onTabActivate = NewBlock([&](ValueList&) {
      ++activated;
      second->maximize();
      first->minimize();
      return Value();
    });
    // isVisibleTo() tells whether the field would show if the dialog did, so the answer depends on
    // the pages and not on whether the dialog itself is on the screen.
    auto frontIsSecond = [&] {
      return CallOnQt([&] { return onSecond->widget()->isVisibleTo(dialog->widget()); });
    };
    EXPECT_FALSE(frontIsSecond());
    // A click on the second page's tab (20% of the width in, at the top).
    CallOnQt([&] { QTest::mouseClick(second->widget()->childAt(360 * 20 / 100 + 5, 5), Qt::LeftButton); });
    EXPECT_TRUE(PumpUntil([&] { return activated == 1; }));
    EXPECT_TRUE(frontIsSecond());
    EXPECT_TRUE(first->isMinimized());
    EXPECT_FALSE(second->isMinimized());
    dialog->destroy();
  });
}

TEST(Controls, TabPageOffsetsKeepTheirFractions) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({640, 300});
    // Three tabs of 200 pixels on 600: the offsets are thirds of the width.
    auto p = std::make_shared<GuiTabPage>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{600, 200});
    p->caption = "Two";
    // A third of 600 is 200. Cut to whole percents it would be 33, which puts the tab at 198. The
    // other offset is 33.233 percent or 199.4 pixels, which leaves 200.6 for the tab, rounded to
    // 201.
    p->preOffset = 100.0 / 3;
    p->postOffset = 100.0 / 3 - 0.1;
    ASSERT_TRUE(p->create());
    QRect tab = CallOnQt([&] { return p->widget()->findChild<QToolButton*>()->geometry(); });
    EXPECT_EQ(tab.x(), 200);
    EXPECT_EQ(tab.width(), 201) << "0.1 percent less after the tab is 0.6 pixels more";
    dialog->destroy();
  });
}

TEST(Controls, ComboBoxKeepsItsItemsAndTheFieldText) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto combo = std::make_shared<GuiComboBox>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{200, 24});
    ASSERT_TRUE(combo->create());
    for (const char* item : {"CRA1", "PAU5A"}) combo->addItem(item);
    EXPECT_EQ(combo->editBuffer(), "") << "adding items leaves the field alone";
    std::vector<int> selected;
    combo->onItemSelected = NewBlock([&](ValueList& a) { selected.push_back(a[0].intOr(0)); return Value(); });
    SetAppFocus(Value(combo));
    PumpPending();
    testing::TypeText(combo, "SNA8");
    PumpPending();
    EXPECT_EQ(combo->editBuffer(), "SNA8");
    // Typed text that matches no item leaves the selection at 0, which means none, as item numbers
    // start at 1.
    EXPECT_EQ(combo->selectedItem(), 0);
    combo->setData("PAU5A");
    EXPECT_EQ(combo->selectedItem(), 2);
    // Emits Qt's signal directly, as if the user had picked the first entry. Qt counts from 0 and
    // the program from 1, so the handler must get 1. That this is the sole report shows that
    // neither typing nor setData() calls it.
    CallOnQt([&] { static_cast<QComboBox*>(combo->widget())->activated(0); });
    PumpPending();
    EXPECT_EQ(selected, std::vector<int>{1});
    EXPECT_EQ(combo->getItem(2), "PAU5A");
    dialog->destroy();
  });
}

TEST(Controls, ScrollBarReportsPositionAndCommand) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto bar = std::make_shared<GuiScrollBar>(Value(dialog->drawingArea), Value(), Point{260, 10}, Size{20, 140});
    ASSERT_TRUE(bar->create());
    bar->setRange(Value(NewArray({1, 100})));
    bar->setScrollBoxSize(10);
    // Unlike the spin button's setData(), this one does not return the value just set: the
    // position is 5 here and the answer is 0.
    EXPECT_EQ(bar->setData(5), 0);
    std::vector<std::pair<int, int>> reports;
    // The handler gets a single argument, an array holding the position and the command.
    bar->onScroll = NewBlock([&](ValueList& a) {
      reports.emplace_back(a[0].array()->get(1).intOr(0), a[0].array()->get(2).intOr(0));
      return Value();
    });
    // A page is as long as the scroll box, 10, so the position goes from 5 to 15. One action gives
    // two reports with the same position, the page command and then the end of scrolling, and the
    // test waits for both.
    CallOnQt([&] { static_cast<QScrollBar*>(bar->widget())->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    EXPECT_TRUE(PumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{15, GuiScrollBar::kNextPage}, {15, GuiScrollBar::kEndScroll}}));
    EXPECT_EQ(bar->getData(), 15);
    dialog->destroy();
  });
}

TEST(Controls, MenuItemsRunTheirBlocksOrTheSelectedSlot) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto menu = std::make_shared<GuiMenu>(AppDesktop());
    ASSERT_TRUE(menu->create());
    std::vector<int> ran, selected;
    Value block = NewBlock([&](ValueList& a) { ran.push_back(a[0].intOr(0)); return Value(); });
    menu->addItem(Value(NewArray({"~Undo", block})));
    menu->addItem(Value(NewArray({Value(), Value(), GuiMenu::kStyleSeparator})));
    // addItem() answers with the number of the new item. Separators count too, so this third entry
    // is 3 although it is the second one that can be chosen.
    EXPECT_EQ(menu->addItem(Value(NewArray({"Cu~t", Value()}))), 3);
    // Serves the items that have no block of their own. "~Undo" has one, so choosing it must not
    // show up here.
    menu->onItemSelected = NewBlock([&](ValueList& a) { selected.push_back(a[0].intOr(0)); return Value(); });
    menu->disableItem(1);
    EXPECT_FALSE(menu->isItemEnabled(1));
    menu->enableItem(1);
    menu->checkItem(3);
    EXPECT_TRUE(menu->isItemChecked(3));
    menu->popup(Value(dialog->drawingArea), Value(NewArray({20, 30})));
    // The actions belong to the GUI thread, so they are checked and triggered there. Qt counts
    // them from 0: actions[2] is item 3. The blocks are not expected to have run until the events
    // are pumped afterwards.
    CallOnQt([&] {
      auto actions = static_cast<QMenu*>(menu->widget())->actions();
      EXPECT_EQ(actions.size(), 3);
      EXPECT_TRUE(actions[1]->isSeparator());
      EXPECT_EQ(actions[2]->text(), "Cu&t");
      actions[0]->trigger();
      actions[2]->trigger();
    });
    PumpPending();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(selected, std::vector<int>{3});
    menu->destroy();
    dialog->destroy();
  });
}

TEST(Controls, OwnerDrawnMenuItemsShowTheProgramsDrawing) {
  RunScenario([] {
    auto menu = std::make_shared<GuiMenu>(AppDesktop());
    ASSERT_TRUE(menu->create());
    std::vector<int> measured, states, chosen;
    // The handler is given the item number and an array, and answers by writing the width and
    // height into that array, not by its return value.
    menu->onMeasureItem = NewBlock([&](ValueList& a) {
      measured.push_back(a[0].intOr(0));
      a[1].array()->at(1) = 120;
      a[1].array()->at(2) = 22;
      return Value();
    });
    // The handler draws into the space it is given. The third element of the second argument holds
    // the state flags, which decide the colour: 255 is red for the marked look and 0xFF0000 is
    // blue for the normal one.
    menu->onDrawItem = NewBlock([&](ValueList& a) {
      auto space = a[0].as<GuiPresSpace>();
      int state = a[1].array()->get(3).intOr(0);
      states.push_back(state);
      space->setColor(Value(state & GuiMenu::kStateSelected ? color::kRgbBit + 255 : color::kRgbBit + 0xFF0000));
      space->box(0, 0, 120, 22, 1);
      return Value();
    });
    Value block = NewBlock([&](ValueList& a) { chosen.push_back(a[0].intOr(0)); return Value(); });
    menu->addItem(Value(NewArray({"plain", Value()})));
    menu->addItem(Value(NewArray({"drawn", block, 0, GuiMenu::kAttrOwnerDraw})));
    menu->checkItem(2);
    // The drawing has already been asked for by now, before the menu is shown. The normal look
    // comes first and the marked one last, so the last state has the selected flag as well as the
    // check mark.
    EXPECT_EQ(measured.back(), 2);
    EXPECT_EQ(states.back(), GuiMenu::kStateChecked | GuiMenu::kStateSelected) << "drawn normal and marked";
    menu->popup(AppDesktop(), Value(NewArray({100, 100})));
    // Compares the same pixel before and after the pointer enters. The enter event is sent
    // straight to the item's widget, which needs no real mouse, and sendEvent() returns after it
    // has been handled, so the second grab already sees the change.
    auto [normal, marked] = CallOnQt([&] {
      auto* action = qobject_cast<QWidgetAction*>(static_cast<QMenu*>(menu->widget())->actions()[1]);
      QWidget* item = action->defaultWidget();
      QColor before = item->grab().toImage().pixelColor(5, 5);
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(item, &enter);
      QColor after = item->grab().toImage().pixelColor(5, 5);
      QTest::mouseClick(item, Qt::LeftButton);
      return std::pair{before, after};
    });
    EXPECT_EQ(normal, QColor(0, 0, 255));
    EXPECT_EQ(marked, QColor(255, 0, 0));
    PumpPending();
    EXPECT_EQ(chosen, std::vector<int>{2});
    menu->destroy();
  });
}

// Names are the program's (Windows-1252) both ways: the folder asked for and
// the files chosen in it.
TEST(Controls, FileDialogReturnsFullPathsOrNilOnCancel) {
  QTemporaryDir base;
  const QString onDisk = base.filePath(QString::fromUtf8("Pe\u00f1a"));
  ASSERT_TRUE(QDir().mkpath(onDisk));
  // The literal is split after \xF1 because a is a hexadecimal digit too: written in one piece,
  // the escape would run on and take the letter with it. The other accented literals in these
  // tests are split for the same reason.
  const std::string folder = base.path().toStdString() + "/Pe\xF1" "a";
  for (const QString& name : {QString("a.csv"), QString::fromUtf8("\u00f1.csv")})
    std::ofstream(QFile::encodeName(onDisk + "/" + name).toStdString()) << "x";
  // Plays the user: waits for the dialog, then answers it.
  auto answer = [](bool accept) {
    // open() does not return until the dialog has been answered, so the answer has to come from a
    // second thread. It asks again and again for a visible file dialog and does its work on the
    // GUI thread.
    return std::thread([accept] {
      const bool answered = rt::testing::AwaitTrue([accept] {
        return CallOnQt([accept] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
              if (!accept) {
                dialog->reject();
                return true;
              }
              // Finds the entry field by the object name Qt gives it, which works with Qt's own
              // file dialog but not with one supplied by the platform. Several files are entered
              // as quoted names with spaces between.
              dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromUtf8("\"a.csv\" \"\u00f1.csv\""));
              // QFileDialog makes done() protected, so it is called through the base class, where
              // it is public. The call is virtual, so the file dialog's own version still runs.
              static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
              return true;
            }
          return false;
        });
      });
      EXPECT_TRUE(answered) << "the file dialog never showed";
    });
  };
  RunScenario([&] {
    GuiFileDialog chooser;
    std::thread user = answer(true);
    Value files = chooser.open(folder + "/*.csv", true);
    // Joined before the fatal checks: they return from the scenario when they fail, and destroying
    // a thread that has not been joined ends the whole process.
    user.join();
    ASSERT_TRUE(files.isArray());
    ASSERT_EQ(files.array()->size(), 2u);
    EXPECT_EQ(files.array()->get(1).text(), folder + "/a.csv");
    EXPECT_EQ(files.array()->get(2).text(), folder + "/\xF1.csv");
    // Assigning to the thread variable is allowed because the first thread has been joined; over a
    // running one it would end the process.
    user = answer(false);
    EXPECT_TRUE(chooser.open("*.csv", true).isNil());
    user.join();
  });
}

TEST(Controls, ConfirmBoxAnswersWithThePressedButton) {
  // Plays the user: waits for the box, checks its text, presses a button.
  // The text is copied out as bytes: a QString shared with the box would be
  // released by two threads under Qt's uninstrumented reference count.
  auto press = [](QMessageBox::StandardButton button, std::string* text) {
    // The thread writes through a pointer to the caller's string, so the caller has to keep the
    // string and join the thread before reading it.
    return std::thread([button, text] {
      const bool pressed = rt::testing::AwaitTrue([&] {
        return CallOnQt([&] {
          QMessageBox* box = ShownMessageBox();
          // The box may be found before it is on the screen. Returning false makes the wait try
          // again instead of pressing a button too early.
          if (box == nullptr || !box->isVisible()) return false;
          *text = box->text().toStdString();
          // NoButton stands for closing the box without pressing anything.
          if (button == QMessageBox::NoButton)
            box->close();
          else
            box->button(button)->click();
          return true;
        });
      });
      EXPECT_TRUE(pressed) << "the box never showed";
    });
  };
  struct Case {
    int buttons;
    QMessageBox::StandardButton press;
    int answer;
  };
  // The answer belongs to the kind of button and not to its place in the box: Retry is the second
  // of three and still answers 4. NoButton checks what a closed box answers.
  const Case cases[] = {
      {rt::confirm::kOk, QMessageBox::Ok, 1},
      {rt::confirm::kOkCancel, QMessageBox::Cancel, 2},
      {rt::confirm::kAbortRetryIgnore, QMessageBox::Retry, 4},
      {rt::confirm::kAbortRetryIgnore, QMessageBox::Ignore, 5},
      {rt::confirm::kRetryCancel, QMessageBox::NoButton, 2},  // closed: Cancel
      {rt::confirm::kAbortRetryIgnore, QMessageBox::NoButton, 5},  // closed: the last button
  };
  RunScenario([&] {
    for (const Case& c : cases) {
      std::string shown;
      std::thread user = press(c.press, &shown);
      EXPECT_EQ(ConfirmBox(Value(), "Could not lock\rthe record", "Halden Error Message", c.buttons, 16 + 131072),
                c.answer)
          << c.buttons << "/" << c.press;
      user.join();
      // The program separates lines with a single CR, which the box has to show as a line feed.
      // The string is read after the join, so the other thread has finished writing it.
      EXPECT_EQ(shown, "Could not lock\nthe record");
    }
  });
}

// A box without an owner belongs to the application window, so the window
// manager keeps it above that window rather than anywhere.
TEST(Controls, ConfirmBoxWithoutAnOwnerBelongsToTheApplicationWindow) {
  RunScenario([] {
    GuiDialogPtr main = MakeDialog({320, 200}, "Main");
    // Keeps the earlier application window so that it can be put back at the end. Otherwise later
    // tests would find the destroyed dialog registered there.
    const Value previousApp = SetAppWindow(Value(main));
    // The box is a top-level window, so its parent has to be compared with the dialog's own
    // top-level widget, which may differ from the widget that stands for the dialog.
    QWidget* mainWidget = CallOnQt([&] { return main->widget()->window(); });
    std::thread user([mainWidget] {
      const bool pressed = rt::testing::AwaitTrue([&] {
        return CallOnQt([&] {
          QMessageBox* box = ShownMessageBox();
          if (box == nullptr || !box->isVisible()) return false;
          EXPECT_EQ(box->parentWidget(), mainWidget);
          box->button(QMessageBox::Ok)->click();
          return true;
        });
      });
      EXPECT_TRUE(pressed) << "the box never showed";
    });
    EXPECT_EQ(ConfirmBox(Value(), "Saved.", "Note", confirm::kOk), confirm::kAnswerOk);
    user.join();
    SetAppWindow(previousApp);
    main->destroy();
  });
}

TEST(Controls, HelpShowsTheHtmlFileBesideTheNamedOne) {
  QTemporaryDir folder;
  // The temporary stream is closed at the end of this statement, so the page is completely on disk
  // before the help window reads it.
  std::ofstream(folder.filePath("Varnholt.html").toStdString()) << "<h1>Contents</h1>";
  RunScenario([&] {
    GuiHelp help(Value(), folder.filePath("Varnholt.hlp").toStdString(), "Help");
    // The program asks for the .hlp name, and the .html file with the same base name in that
    // folder is used. No .hlp file exists here, so it is not needed. For "None.hlp" there is no
    // page, and showing the contents fails.
    EXPECT_EQ(help.resolvedFile(), folder.filePath("Varnholt.html").toStdString());
    ASSERT_TRUE(help.create());
    EXPECT_TRUE(help.showHelpContents());
    // Returns the plain text of a visible help window, without the HTML tags, or an empty text if
    // there is none. An empty answer after hide() therefore means that the window is gone from the
    // screen.
    auto shown = [] {
      return CallOnQt([] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* browser = qobject_cast<QTextBrowser*>(w); browser && browser->isVisible())
            return browser->toPlainText();
        return QString();
      });
    };
    EXPECT_EQ(shown(), "Contents");
    help.hide();
    EXPECT_EQ(shown(), "");
    GuiHelp missing(Value(), folder.filePath("None.hlp").toStdString(), "Help");
    EXPECT_FALSE(missing.showHelpContents());
  });
}

TEST(Controls, ClipboardCarriesWindows1252Text) {
  RunScenario([] {
    GuiClipboard clipboard;
    clipboard.clear();
    EXPECT_TRUE(clipboard.getBuffer().isNil());
    // The byte \x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it
    // shows that the right code page is used in both directions; \xe9 is the same in both.
    EXPECT_TRUE(clipboard.setBuffer("Caf\xe9 \x80"));
    EXPECT_EQ(clipboard.getBuffer().textOr(""), "Caf\xe9 \x80");
    EXPECT_TRUE(clipboard.getBuffer(2).isNil()) << "only text is read";
  });
}

TEST(Controls, BitmapsLoadFromResourcesFilesAndMemory) {
  QTemporaryDir folder;
  // Width and height differ so that mixing them up would show. One black pixel in the magenta
  // makes it possible to tell a cleared colour from a picture that is transparent throughout.
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  image.setPixel(1, 1, qRgb(0, 0, 0));
  QString file = folder.filePath("check.png");
  ASSERT_TRUE(image.save(file));
  RegisterResource(16101, file.toStdString());
  GuiBitmap bitmap;
  EXPECT_FALSE(bitmap.load(Value(), 16102)) << "no such resource";
  ASSERT_TRUE(bitmap.load(Value(), 16101));
  EXPECT_EQ(bitmap.xSize(), 4);
  EXPECT_EQ(bitmap.ySize(), 3);
  // Magenta is full red plus full blue: red counts once and blue 65536 times, so the number is 255
  // + 255 * 65536 on top of the RGB bit.
  EXPECT_EQ(bitmap.getDefaultBGColor(), color::kRgbBit + 255 + 255 * 65536);
  bitmap.transparentClr = Value(color::kRgbBit + 255 + 255 * 65536);
  QImage shown = gfx::ToQImage(bitmap.image());
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the transparent colour is cleared";
  EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 255);
  std::string copy = folder.filePath("copy.bmp").toStdString();
  ASSERT_TRUE(bitmap.saveFile(copy, 512));
  GuiBitmap reread;
  ASSERT_TRUE(reread.loadFile(copy));
  EXPECT_EQ(reread.xSize(), 4);
  EXPECT_FALSE(reread.setBuffer("not an image"));
  EXPECT_EQ(reread.xSize(), 4) << "a failed load keeps the old image";
}

// The program names files in Windows-1252; on disk the names are UTF-8.
TEST(Controls, BitmapFilesAndResourcesWithAccentedNamesAreReadAndWritten) {
  QTemporaryDir folder;
  const QString onDisk = folder.filePath(QString::fromUtf8("A\u00f1o"));
  ASSERT_TRUE(QDir().mkpath(onDisk));
  QImage image(5, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(onDisk + QString::fromUtf8("/Pe\u00f1a Caf\u00e9.png")));
  // The same path as onDisk but in the program's bytes, so that a file saved by Qt under its
  // Unicode name has to be found through the Windows-1252 one.
  const std::string named = folder.path().toStdString() + "/A\xF1o/Pe\xF1" "a Caf\xE9.png";  // Windows-1252

  GuiBitmap bitmap;
  ASSERT_TRUE(bitmap.loadFile(named));
  EXPECT_EQ(bitmap.xSize(), 5);
  ASSERT_TRUE(bitmap.saveFile(folder.path().toStdString() + "/A\xF1o/Copia \xE9.bmp", 512));
  EXPECT_TRUE(QFile::exists(onDisk + QString::fromUtf8("/Copia \u00e9.bmp")));
  RegisterResource(16131, named);
  EXPECT_EQ(ResourceImage(16131).width(), 5);
  // Icons are built on pixmaps, which need the GUI thread, so this check runs in a scenario while
  // the image checks above do not.
  RunScenario([] { EXPECT_FALSE(CallOnQt([] { return ResourceIcon(16131).isNull(); })); });
}

// Titles and field texts are Windows-1252 bytes: the widgets show their
// letters, and what the user types comes back in the program's bytes.
TEST(Controls, AccentedTitlesAndFieldTextsShowTheirLetters) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300}, "Pe\xF1" "a Caf\xE9");
    auto sle = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 225}, Size{200, 24});
    auto mle = std::make_shared<GuiMle>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{360, 200});
    ASSERT_TRUE(sle->create() && mle->create());
    sle->setData(Value("Jos\xE9 N\xFA\xF1" "ez"));
    mle->setData(Value("Se\xF1or\r\nCaf\xE9 \x80"));
    dialog->show();
    PumpPending();
    EXPECT_EQ(CallOnQt([&] { return dialog->widget()->window()->windowTitle(); }),
              QString::fromUtf8("Pe\u00f1a Caf\u00e9"));
    EXPECT_EQ(CallOnQt([&] { return static_cast<QLineEdit*>(sle->widget())->text(); }),
              QString::fromUtf8("Jos\u00e9 N\u00fa\u00f1ez"));
    EXPECT_EQ(CallOnQt([&] { return static_cast<QPlainTextEdit*>(mle->widget())->toPlainText(); }),
              QString::fromUtf8("Se\u00f1or\nCaf\u00e9 \u20ac"));

    SetAppFocus(Value(sle));
    PumpPending();
    // Moves the cursor behind the existing text, so that the typed letters are added at its end.
    Type(sle, Qt::Key_End);
    // A with a macron is its plain letter; an arrow, which has none, this edit
    // of its own (no entry field) takes as it always did, shown as "?".
    for (const QString& letter : {QString::fromUtf8("\u00d1"), QString::fromUtf8("\u00e9"),
                                  QString::fromUtf8("\u0101"), QString::fromUtf8("\u2192")}) {
      CallOnQt([&] {
        // The key code is unknown on purpose: the letter travels in the event's text, as it does
        // for characters without a key of their own. The events go to the widget that has the
        // focus, so the focus must have been set and the queue pumped before.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, letter);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
      });
    }
    PumpPending();
    EXPECT_EQ(sle->editBuffer(), "Jos\xE9 N\xFA\xF1" "ez\xD1\xE9" "a?");
    const QString png = QDir::current().absoluteFilePath("controls_accented_texts.png");
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    dialog->destroy();
  });
}

// A new icon for each window would fill Qt's pixmap cache anew each time.
TEST(Controls, AResourceIconIsMadeOnceAndAgainOnlyForANewFile) {
  QTemporaryDir folder;
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString first = folder.filePath("first.png"), second = folder.filePath("second.png");
  // Both files hold the same picture, so a new icon after the second registration must come from
  // the changed file name and not from different contents.
  ASSERT_TRUE(image.save(first) && image.save(second));
  RunScenario([&] {
    // Copies of one icon share a cache key, while an icon made anew gets another, so equal keys
    // show that the same icon was handed out again.
    auto iconKey = [](int id) { return CallOnQt([id] { return ResourceIcon(id).cacheKey(); }); };
    RegisterResource(16111, first.toStdString());
    const qint64 made = iconKey(16111);
    EXPECT_EQ(iconKey(16111), made);
    RegisterResource(16111, second.toStdString());
    EXPECT_NE(iconKey(16111), made) << "the resource names another file";
    EXPECT_TRUE(CallOnQt([] { return ResourceIcon(16112).isNull(); })) << "no such resource";
  });
}

TEST(Controls, SpinButtonReportsStepsAndWraps) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto spin = std::make_shared<GuiSpinButton>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{80, 24});
    spin->padWithZeros = true;
    spin->editable = false;
    spin->setNumLimits(1, 12);
    // Starts at the upper limit, so that the first step up has to wrap to 1 and the step down from
    // there back to 12.
    spin->setData(12);
    ASSERT_TRUE(spin->create());
    std::vector<std::pair<char, int>> steps;
    // The comma operator records the step and then returns an empty value, since a block has to
    // return something.
    spin->onUp = NewBlock([&](ValueList& a) { return steps.emplace_back('u', a.at(0).intOr(0)), Value(); });
    spin->onDown = NewBlock([&](ValueList& a) { return steps.emplace_back('d', a.at(0).intOr(0)), Value(); });
    Type(spin, Qt::Key_Up);
    Type(spin, Qt::Key_Down);
    EXPECT_TRUE(PumpUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps, (std::vector<std::pair<char, int>>{{'u', 1}, {'d', 12}})) << "wrapping at the limits";
    EXPECT_EQ(CallOnQt([&] { return static_cast<QSpinBox*>(spin->widget())->text(); }), "12");
    spin->setData(3);
    PumpPending();
    EXPECT_EQ(CallOnQt([&] { return static_cast<QSpinBox*>(spin->widget())->text(); }), "03")
        << "padded to the width of the limits";
    testing::TypeText(spin, "7");
    PumpPending();
    EXPECT_EQ(spin->editBuffer(), Value(3)) << "nothing typed into a spin button that is not editable";
    dialog->destroy();
  });
}

TEST(Controls, SpinButtonStepsOnceForTheProgramAndReportsTheEndOfARun) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto spin = std::make_shared<GuiSpinButton>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{80, 24});
    spin->setNumLimits(1, 12);
    spin->setData(11);
    ASSERT_TRUE(spin->create());
    std::vector<int> ends;
    spin->onEndSpin = NewBlock([&](ValueList& a) { return ends.push_back(a.at(0).intOr(0)), Value(); });

    // One step made by the program: the settings and start value, then what the call should return
    // and the value it should leave. A step that is refused at a limit returns false and changes
    // nothing.
    struct Step {
      bool wrap, up;
      int from;
      bool stepped;
      int to;
    };
    // The order matters for the checks after the loop. The last step goes from 5 to 4, so the
    // widget must show 4, and the key typed next must end its run at 5.
    const Step steps[] = {{true, true, 11, true, 12}, {true, true, 12, true, 1},  {true, false, 1, true, 12},
                          {false, true, 12, false, 12}, {false, false, 1, false, 1}, {false, false, 5, true, 4}};
    for (const Step& s : steps) {
      spin->wrap = s.wrap;
      spin->setData(s.from);
      EXPECT_EQ(s.up ? spin->spinUp() : spin->spinDown(), s.stepped) << s.from << (s.up ? " up" : " down");
      EXPECT_EQ(spin->editBuffer(), Value(s.to));
    }
    PumpPending();
    EXPECT_EQ(CallOnQt([&] { return static_cast<QSpinBox*>(spin->widget())->value(); }), 4) << "the widget follows";
    EXPECT_TRUE(ends.empty()) << "the program's own steps end no run";

    Type(spin, Qt::Key_Up);
    EXPECT_TRUE(PumpUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(ends, std::vector<int>{5}) << "letting go of the key ends the run";
    dialog->destroy();
  });
}

TEST(Controls, MadeBitmapsTakeWhatIsDrawnOnThem) {
  GuiBitmap bitmap;
  // A bitmap with no width is refused and leaves no surface to draw on.
  EXPECT_FALSE(bitmap.make(0, 5));
  EXPECT_FALSE(bitmap.drawingSurface());
  ASSERT_TRUE(bitmap.make(40, 20));
  EXPECT_EQ(bitmap.xSize(), 40);
  EXPECT_EQ(bitmap.getDefaultBGColor(), color::kWhite) << "a made bitmap starts white";
  GuiPresSpace space;
  // About 2.646 drawing units make one pixel, so the 40 by 20 bitmap is about 105.8 by 52.9 units.
  // The box below is given in units as well and covers the left 20 pixels, so x = 5 lies inside it
  // and x = 35 outside.
  const double unitsPerPixel = 254.0 / 96;
  ASSERT_TRUE(space.create(bitmap.drawingSurface(), 40 * unitsPerPixel, 20 * unitsPerPixel));
  space.setColor(Value(color::kRgbBit + 255));  // red
  space.box(0, 0, 20 * unitsPerPixel, 20 * unitsPerPixel, 1);
  space.destroy();
  QImage shown = gfx::ToQImage(bitmap.image());
  EXPECT_EQ(QColor(shown.pixel(5, 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(35, 10)), QColor(255, 255, 255));
  QImage blue(3, 3, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(bitmap.setBuffer(PngBytes(blue).toStdString()));
  EXPECT_FALSE(bitmap.drawingSurface()) << "a loaded image replaces the surface";
}

TEST(Looks, ColourNumbersAndSystemColours) {
  QPalette palette;
  // An unusual colour that no default palette is likely to hold, so a match shows that the system
  // colour was looked up in the palette passed in.
  palette.setColor(QPalette::Base, QColor(1, 2, 3));
  struct Case {
    long long number;
    QColor colour;
  };
  // Red is the lowest byte, then green, then blue. In the fourth case 33554431 - 16777215 leaves
  // 16777216, the RGB marker without a colour, and adding 255 gives full red.
  const Case cases[] = {
      {color::kBlack, QColor(0, 0, 0)},
      {color::kWhite, QColor(255, 255, 255)},
      {color::kRgbBit + 10 + 20 * 256 + 30 * 65536, QColor(10, 20, 30)},
      {33554431 - 0xFFFFFF + 0x0000FF, QColor(255, 0, 0)},
      {color::kEntryBackground, QColor(1, 2, 3)},
      {-1, QColor(0, 0, 0)},     // black, as on drawn pages
      {9, QColor(0, 0, 128)},    // a platform number: windows and pages agree
  };
  for (const Case& c : cases) EXPECT_EQ(ToQColor(c.number, palette), c.colour) << c.number;
  EXPECT_EQ(FromQColor(QColor(10, 20, 30)), color::kRgbBit + 10 + 20 * 256 + 30 * 65536);
  // A system colour has a palette role and can follow the palette, while a fixed colour such as
  // black has none.
  EXPECT_EQ(SystemColorRole(color::kReadOnlyBackground), QPalette::Window);
  EXPECT_FALSE(SystemColorRole(color::kBlack).has_value());
}

TEST(Looks, PresentationParametersReachTheWidget) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    // Parameters given at creation are a list of pairs, each holding the parameter and its value.
    Value params(NewArray({Value(NewArray({pp::kFont, "10.Arial Bold"})),
                           Value(NewArray({pp::kForeground, color::kRgbBit + 255}))}));
    auto sle = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{200, 24}, params);
    ASSERT_TRUE(sle->create());
    EXPECT_TRUE(sle->setPresParam(pp::kBackground, Value(color::kEntryBackground)).isNil()) << "was unset";
    // setPresParam() returns the value it replaces. Getting red back here shows that the colour
    // given at creation was really stored.
    EXPECT_EQ(sle->setPresParam(pp::kForeground, Value(color::kRgbBit + 0xFF0000)).intOr(0), color::kRgbBit + 255);
    sle->setPresParam(pp::kDisabledBackground, Value(color::kRgbBit + 0x00FF00));
    auto [font, text, base, disabledBase] = CallOnQt([&] {
      QWidget* w = sle->widget();
      return std::tuple{w->font(), w->palette().color(QPalette::Text), w->palette().color(QPalette::Base),
                        w->palette().color(QPalette::Disabled, QPalette::Base)};
    });
    // QFontInfo tells which font is really used and not which was asked for. Arial is expected to
    // resolve to Liberation Sans, so the test depends on that font being installed.
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(text, QColor(0, 0, 255)) << "the colour number is red + green * 256 + blue * 65536";
    EXPECT_EQ(base, CallOnQt([] { return QApplication::palette().color(QPalette::Base); })) << "system colour -47";
    EXPECT_EQ(disabledBase, QColor(0, 255, 0));
    dialog->destroy();
  });
}

TEST(Looks, ATextStaticKeepsItsBackgroundWhenItsCaptionChanges) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    auto label = std::make_shared<GuiStatic>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{100, 20});
    label->setColorBG(color::kRgbBit + 255);
    ASSERT_TRUE(label->create());
    label->setCaption("14");
    // Without this flag Qt does not fill the widget with its background colour, so losing it in a
    // caption change would make the colour disappear.
    EXPECT_TRUE(CallOnQt([&] { return label->widget()->autoFillBackground(); }));
    dialog->destroy();
  });
}

// A 3-D box's four edges all show on the window's face: the light edge of
// a box in the default colours would otherwise vanish (white on near-white).
TEST(Looks, EveryEdgeOfARaisedOrRecessedBoxShowsOnTheFace) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({300, 200});
    for (int type : {GuiStatic::kRecessedBox, GuiStatic::kRaisedBox}) {
      auto box = std::make_shared<GuiStatic>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{120, 20});
      box->type = type;
      ASSERT_TRUE(box->create());
      PumpPending();
      QImage image = CallOnQt([&] { return box->widget()->grab().toImage(); });
      // The middle of the box is taken as the face. At 120 by 20 pixels the outermost ones are 119
      // across and 19 down, which gives the four points below.
      const int face = qGray(image.pixel(60, 10));
      const std::pair<const char*, QPoint> edges[] = {
          {"top", {60, 0}}, {"bottom", {60, 19}}, {"left", {0, 10}}, {"right", {119, 10}}};
      // The difference is taken without its sign because an edge may be lighter or darker than the
      // face. Either way it must be at least 24 of 255 grey levels away.
      for (const auto& [edge, at] : edges)
        EXPECT_GE(std::abs(qGray(image.pixel(at)) - face), 24) << edge << " edge of type " << type;
      box->destroy();
    }
    dialog->destroy();
  });
}

TEST(Looks, CompoundFontNames) {
  struct Case {
    const char* name;
    double points;
    const char* face;
    bool bold, italic, underscore;
  };
  // The size runs up to the dot before the face and may contain a dot itself, as in 8.5. Style
  // words are taken off the end, so "Times New Roman" stays whole; a trailing space is dropped.
  const Case cases[] = {
      {"10.Arial Bold", 10, "Arial", true, false, false},
      {"8.5.Arial", 8.5, "Arial", false, false, false},
      {"15.Times New Roman Italic", 15, "Times New Roman", false, true, false},
      {"10.Arial ", 10, "Arial", false, false, false},
      {"12.Courier New Bold Underscore", 12, "Courier New", true, false, true},
      {"10.Arial bold", 10, "Arial bold", false, false, false},  // style words are case-sensitive
      {"Marlett", 10, "Marlett", false, false, false},  // no size: the face at 10 points
  };
  for (const Case& c : cases) {
    gfx::FontAttributes parsed = FontAttributesFromName(c.name);
    EXPECT_EQ(parsed.pointSize, c.points) << c.name;
    EXPECT_EQ(parsed.family, c.face) << c.name;
    EXPECT_EQ(parsed.bold, c.bold) << c.name;
    EXPECT_EQ(parsed.italic, c.italic) << c.name;
    EXPECT_EQ(parsed.underscore, c.underscore) << c.name;
  }
  // The digit is a character code in a symbol font. It is replaced by the Unicode down triangle,
  // so it shows without that font.
  EXPECT_EQ(SymbolText("6"), QString(QChar(0x25BC)));
}

TEST(Looks, TextFitsTheTenByTwentyPixelCells) {
  RunScenario([] {
    CallOnQt([] {
      // The layout of these dialogs counts on rows 20 pixels high and columns 10 wide. A font that
      // is taller or wider on average would be cut off in controls sized by that grid.
      for (const char* name : {"", "10.Tessel Crt", "9.Arial", "8.MS Sans Serif", "10.Arial Bold", "10.Courier New"}) {
        QFont font = FontFromCompoundName(name);
        QFontMetrics metrics(font);
        EXPECT_LE(metrics.height(), 20) << "one row holds a line: " << name;
        // Ten average characters fit ten columns.
        EXPECT_LE(metrics.horizontalAdvance("Reasonable") / 10.0, 10.0) << name;
      }
      EXPECT_EQ(QFontInfo(FontFromCompoundName("10.Arial")).family(), "Liberation Sans");
    });
  });
}

}  // namespace
}  // namespace rt::gui
