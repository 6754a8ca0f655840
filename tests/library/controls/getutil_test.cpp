// The get base class on a real edit: its engine, the masked display and the
// edit menu's enabled items.

#include "library/controls/getutil.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/guiclipboard.h"
#include "tests/library/controls/linkedvariable.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;

using controlstest::Variable;

// Builds a field in working order: link, picture and masking are set before startEngine, and the
// engine runs before the edit is created. The field reads and writes var through its block, so var
// must live as long as the field.
std::shared_ptr<kpcGetUtil> MakeField(const rt::GuiDialogPtr& dialog, Variable& var, const std::string& picture,
                                      bool masked = false) {
  auto field = std::make_shared<kpcGetUtil>(Value(dialog->drawingArea), Value(), rt::gui::Point{10, 10},
                                            rt::gui::Size{120, 20});
  field->dataLink = var.block();
  field->cPicture = picture;
  field->autoKeyboard = false;
  field->unreadable = masked;
  EXPECT_TRUE(field->startEngine(controls::FieldEditor::Kind::DataEntry));
  EXPECT_TRUE(field->create());
  // Taking the starting text as the original makes the field count as unchanged, which the first
  // menu case relies on.
  field->editor->cOriginal = field->Get->buffer();
  field->SetEditBuffer(field->Get->buffer());
  return field;
}

TEST(GetUtil, EngineNeedsABlockAndSetsTheBufferLength) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog();
    kpcGetUtil noLink(Value(dialog->drawingArea), Value(), {}, {100, 20});
    EXPECT_FALSE(noLink.startEngine(controls::FieldEditor::Kind::DataEntry));
    EXPECT_FALSE(noLink.hasEngine());

    Variable amount{Value(rt::Number{1234.5, 2})};
    auto field = MakeField(dialog, amount, "999,999.99");
    // The picture has ten characters, and so does the text: 1234.5 becomes "1,234.50", padded with
    // two blanks on the left.
    EXPECT_EQ(field->bufferLength, 10);
    EXPECT_EQ(field->editBuffer(), Value("  1,234.50"));
    EXPECT_EQ(field->currentVal(), Value(1234.5));
    dialog->destroy();
  });
}

TEST(GetUtil, MaskedEditHoldsOnlyTheTypedCharacters) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog();
    Variable password{Value("ab    ")};
    auto field = MakeField(dialog, password, "", true);
    // The four trailing blanks become NUL characters. The explicit length 6 is needed because a
    // plain literal would end at the first NUL.
    EXPECT_EQ(field->editBuffer(), Value(std::string("ab\0\0\0\0", 6)));
    dialog->destroy();
  });
}

TEST(GetUtil, EditMenuEnablesByTheFieldsState) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog();
    // With nothing to paste, item 5 stays disabled in each case, whatever the marking.
    rt::GuiClipboard().clear();
    struct Case {
      bool masked;
      // The end is exclusive: 1 to 7 marks all six characters of "abcdef", 2 to 4 marks "bc", and
      // 1 to 1 marks nothing.
      int markFrom, markTo;
      std::vector<int> enabled;  // items 1..8
    };
    const Case cases[] = {
        {false, 1, 1, {8}},                  // unchanged, nothing marked, empty clipboard
        {false, 1, 7, {3, 4, 6}},            // all marked: no Select All
        {false, 2, 4, {3, 4, 6, 8}},
        {true, 2, 4, {6, 8}},                // masked: no Cut, no Copy
    };
    for (const Case& c : cases) {
      Variable name{Value("abcdef")};
      auto field = MakeField(dialog, name, "", c.masked);
      field->setMarked(rt::NewArray({c.markFrom, c.markTo}));
      field->kpPopGetMenu();
      auto menu = field->oPopMenu.as<rt::GuiMenu>();
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->cargo, field->self());
      // Items 2 and 7 are left out; 2 is a separator, as the next test shows.
      for (int at : {1, 3, 4, 5, 6, 8}) {
        bool expected = std::find(c.enabled.begin(), c.enabled.end(), at) != c.enabled.end();
        EXPECT_EQ(menu->isItemEnabled(at), expected) << "item " << at << " masked " << c.masked << " from "
                                                     << c.markFrom;
      }
      // Destroying the field also lets go of its menu, so the next case starts with a new field
      // and no menu.
      field->destroy();
      EXPECT_TRUE(field->oPopMenu.isNil());
    }
    dialog->destroy();
  });
}

TEST(GetUtil, ChosenMenuItemSendsItsKeyAndTheMenuGoes) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog();
    Variable name{Value("abcdef")};
    auto field = MakeField(dialog, name, "");
    std::vector<int> keys;
    // Collects the key codes the field sends, so the test sees what a menu choice turns into.
    field->onKeyboard = rt::gui::testing::Recorder(keys);
    field->kpPopGetMenu();
    field->kpPopGetSelect(8);
    EXPECT_EQ(keys, std::vector<int>{1});
    EXPECT_TRUE(field->oPopMenu.isNil());
    // The first choice released the menu, so it has to be opened again before the second.
    field->kpPopGetMenu();
    field->kpPopGetSelect(2);  // a separator sends nothing
    // Still the single key from item 8, as the recorder keeps its list across both choices.
    EXPECT_EQ(keys, std::vector<int>{1});
    dialog->destroy();
  });
}

}  // namespace
