// A window loads and saves its fields by walking its children through the
// one data interface, whatever class each control is.

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controls/gui3state.h"
#include "runtime/gui/controls/guicheckbox.h"
#include "runtime/gui/controls/guicombobox.h"
#include "runtime/gui/controls/guilistbox.h"
#include "runtime/gui/controls/guimle.h"
#include "runtime/gui/controls/guiradiobutton.h"
#include "runtime/gui/controls/guiscrollbar.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guispinbutton.h"
#include "runtime/gui/datacontrol.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;

// What a window does with its fields: load each from its data link, and
// save them all once every one accepts its value.
void LoadFields(const Window& window) {
  // Holding the returned Value in a local keeps it in being for the whole loop, since the loop
  // runs over an array reached through it.
  const Value children = window.children();
  for (const Value& child : children.array()->items)
    if (auto field = AsDataControl(child)) field->setData();
}

// Two passes: the first asks every data control to validate and leaves at the first refusal, the
// second writes. Merging them would leave the fields ahead of a refusing one already saved.
bool SaveFields(const Window& window) {
  const Value children = window.children();
  for (const Value& child : children.array()->items)
    if (auto field = AsDataControl(child); field && !field->validateData()) return false;
  for (const Value& child : children.array()->items)
    if (auto field = AsDataControl(child)) field->getData();
  return true;
}

// One field: a control, the stored value it starts from and the value the
// user leaves in it.
struct Field {
  std::shared_ptr<DataControl> control;
  // Differs from the entered value in every field added below, so a save that wrote nothing would
  // show.
  Value stored;
  Value entered;
};

// Equal values; arrays item by item.
bool Same(const Value& a, const Value& b) {
  if (!a.isArray() || !b.isArray()) return a == b;
  const auto& x = a.array()->items;
  const auto& y = b.array()->items;
  // The four-iterator form also compares lengths, so {1, 3} against {1} is false. Passing Same
  // again handles nested arrays.
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), Same);
}

Value Items(std::initializer_list<int> numbers) {
  ArrayPtr items = NewArray();
  for (int n : numbers) items->items.push_back(n);
  return Value(items);
}

class DataControlTest : public ::testing::Test {
 protected:
  // Makes a control of class T on the dialog, linked to record_[its index].
  template <class T>
  void add(Value stored, Value entered, const std::function<void(T&)>& setup = {}) {
    // Taken before the push, so it is the index this field is about to get. It also sets the row:
    // slot 8 sits at y = 10 + 22 * 8 = 186.
    const int slot = static_cast<int>(fields_.size());
    auto control = std::make_shared<T>(Value(dialog_->drawingArea), Value(), Point{10, 10 + 22 * slot}, Size{200, 20});
    if (setup) setup(*control);
    // Called without arguments the block reads the record; with one it stores it first. It
    // captures the index, not a reference to the element, because record_ may reallocate as later
    // fields are added.
    control->dataLink = NewBlock([this, slot](ValueList& args) {
      if (!args.empty()) record_[slot] = args[0];
      return record_[slot];
    });
    // The slot must exist before the link can be used. This copies the value, which is moved from
    // only afterwards, into fields_.
    record_.push_back(stored);
    ASSERT_TRUE(control->create()) << control->className();
    fields_.push_back({control, std::move(stored), std::move(entered)});
  }

  void makeWindowOfEveryDataControl() {
    dialog_ = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{60, 60}, Size{260, 260});
    ASSERT_TRUE(dialog_->create());
    add<GuiSle>("Halden", "Vorn");
    add<GuiMle>("Stock reviewed.\r\nCarry applies.", "Carry ends.");
    add<GuiCheckBox>(true, false);
    add<GuiRadioButton>(false, true);
    add<Gui3State>(1, 2);
    add<GuiListBox>(Items({2}), Items({1, 3}), [](GuiListBox& l) { l.markMode = GuiListBox::kMultiple; });
    add<GuiComboBox>("PAU5A", "SNA8");
    add<GuiSpinButton>(12, 40);
    add<GuiScrollBar>(30, 70);
    // Indexes 5 and 6 follow the order of the add calls above, and the static casts check nothing
    // at run time, so a reordering there must be matched here.
    for (const char* item : {"CRA1", "PAU5A", "SNA8"}) {
      std::static_pointer_cast<GuiListBox>(fields_[5].control)->addItem(item);
      std::static_pointer_cast<GuiComboBox>(fields_[6].control)->addItem(item);
    }
  }

  GuiDialogPtr dialog_;
  std::vector<Field> fields_;
  // Parallel to fields_: record_[i] stands for the data behind fields_[i].
  std::vector<Value> record_;
};

TEST_F(DataControlTest, AWindowLoadsAndSavesEveryDataControlByWalkingItsChildren) {
  RunScenario([this] {
    makeWindowOfEveryDataControl();
    const Window& area = *dialog_->drawingArea;

    LoadFields(area);
    for (const Field& f : fields_) {
      EXPECT_TRUE(Same(f.control->editBuffer(), f.stored)) << f.control->className();
      EXPECT_FALSE(f.control->changed()) << f.control->className();
    }

    // Passing a value changes the control only; the record keeps its old value until getData runs.
    for (const Field& f : fields_) f.control->setData(f.entered);
    PumpPending();
    ASSERT_TRUE(SaveFields(area));
    for (std::size_t i = 0; i < fields_.size(); ++i)
      EXPECT_TRUE(Same(record_[i], fields_[i].entered)) << fields_[i].control->className();
    dialog_->destroy();
  });
}

TEST_F(DataControlTest, AFieldThatRefusesItsValueStopsTheSaveBeforeAnythingIsWritten) {
  RunScenario([this] {
    makeWindowOfEveryDataControl();
    const Window& area = *dialog_->drawingArea;
    LoadFields(area);
    // Set on the last field created, the scroll bar, so that other fields that accept their values
    // are there to be wrongly written.
    fields_.back().control->validate = NewBlock([](ValueList&) { return Value(false); });
    for (const Field& f : fields_) f.control->setData(f.entered);

    EXPECT_FALSE(SaveFields(area));
    // The controls now hold the entered values but the record must not: the spin button's entry is
    // still 12, not 40.
    for (std::size_t i = 0; i < fields_.size(); ++i)
      EXPECT_TRUE(Same(record_[i], fields_[i].stored)) << fields_[i].control->className();
    dialog_->destroy();
  });
}

TEST_F(DataControlTest, TypingMarksOnlyTheFieldTypedInAsChanged) {
  RunScenario([this] {
    makeWindowOfEveryDataControl();
    dialog_->show();
    LoadFields(*dialog_->drawingArea);
    auto sle = fields_[0].control;
    SetAppFocus(Value(sle));
    PumpPending();
    testing::TypeText(sle, "x");
    PumpPending();

    EXPECT_TRUE(sle->changed());
    EXPECT_FALSE(Same(sle->editBuffer(), fields_[0].stored));
    // Starts at 1 because field 0 is the one typed in.
    for (std::size_t i = 1; i < fields_.size(); ++i)
      EXPECT_FALSE(fields_[i].control->changed()) << fields_[i].control->className();
    // Without an argument the value comes from the link again, which still gives "Halden" because
    // nothing was saved.
    sle->setData();
    EXPECT_FALSE(sle->changed()) << "loading again clears the mark";
    dialog_->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
