/*
 * Tests fonts named by compound text such as "12.Arial Bold": parsing, reading back, setting
 * attributes one by one, listing, and replacing Windows families by faces of the same widths.
 * GuiFont does the naming, while the last two tests call the substitution and measuring functions
 * in gfx directly. The suite creates the shared Qt application object before its first test, since
 * fonts need one.
 */
#include "runtime/graphics/guifont.h"

#include <gtest/gtest.h>

#include "runtime/graphics/fonts.h"
#include "runtime/graphics/textmetrics.h"
#include "tests/runtime/graphics/guiapp.h"

namespace rt {
namespace {

class FontTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; a test that uses fonts outside this fixture has
  // to call EnsureGuiApp() itself.
  static void SetUpTestSuite() { test::EnsureGuiApp(); }
};

struct NameCase {
  const char* name;
  const char* family;
  double size;
  bool bold;
  bool italic;
  bool underscore;
  // The name rebuilt from the parsed parts. Style words come back in the fixed order Bold, Italic,
  // Underscore, whatever their order in the input, and a trailing blank is dropped.
  const char* readBack;
};

TEST_F(FontTest, ParsesSizeFamilyAndStyleWords) {
  const NameCase cases[] = {
      {"12.Courier New", "Courier New", 12, false, false, false, "12.Courier New"},
      {"10.Arial Bold", "Arial", 10, true, false, false, "10.Arial Bold"},
      {"15.Times New Roman Italic", "Times New Roman", 15, false, true, false, "15.Times New Roman Italic"},
      {"8.5.Arial", "Arial", 8.5, false, false, false, "8.5.Arial"},
      {"10.Arial ", "Arial", 10, false, false, false, "10.Arial"},
      {"9.MS Sans Serif", "MS Sans Serif", 9, false, false, false, "9.MS Sans Serif"},
      {"10.Arial Italic Bold Underscore", "Arial", 10, true, true, true, "10.Arial Bold Italic Underscore"},
      // Style words are matched case-sensitively.
      {"10.Arial bold", "Arial bold", 10, false, false, false, "10.Arial bold"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuiFont font;
    ASSERT_TRUE(font.create(c.name));
    EXPECT_EQ(font.familyName(), c.family);
    EXPECT_DOUBLE_EQ(font.nominalPointSize(), c.size);
    EXPECT_EQ(font.bold(), c.bold);
    EXPECT_EQ(font.italic(), c.italic);
    EXPECT_EQ(font.underscore(), c.underscore);
    // The weight follows the Bold word: 700 with it, 400 without.
    EXPECT_EQ(font.weightClass(), c.bold ? 700 : 400);
    EXPECT_EQ(font.compoundName(), c.readBack);
  }
}

TEST_F(FontTest, RejectsNamesWithoutSizeOrFamilyAndKeepsTheFont) {
  GuiFont font;
  ASSERT_TRUE(font.create("10.Arial"));
  // In "12. Bold" the style word is taken off first, which leaves no family, so it fails just as
  // "12." does.
  for (const char* bad : {"Arial", "", ".Arial", "12.", "12. Bold", "x.Arial"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(font.configure(bad));
    // A refused name must leave the font as it was, not half changed.
    EXPECT_EQ(font.compoundName(), "10.Arial");
  }
}

TEST_F(FontTest, AttributesSetBeforeCreateMakeTheCompoundName) {
  GuiFont font;
  font.setFamilyName("Times New Roman");
  font.setNominalPointSize(11);
  font.setWeightClass(700);
  font.setItalic(true);
  // Without a name, create() works from the attributes set so far.
  ASSERT_TRUE(font.create());
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.compoundName(), "11.Times New Roman Bold Italic");
  // Bold and the weight class are tied both ways: 700 made bold() true above, and clearing bold
  // brings the class back to 400.
  font.setBold(false);
  EXPECT_EQ(font.weightClass(), 400);
}

TEST_F(FontTest, ListHasTheProgramsFamiliesOnceEachAndScalable) {
  GuiFont font;
  font.create("12.Arial");
  const auto fonts = font.list();
  std::vector<std::string> names;
  for (const auto& f : fonts) {
    EXPECT_TRUE(f->vector());
    EXPECT_TRUE(f->generic());
    names.push_back(f->compoundName());
  }
  // The expected names carry 12, the size the listing font was created with.
  for (const char* expected : {"12.Arial", "12.Courier New", "12.Times New Roman"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), expected), 1) << expected;
  }
}

TEST_F(FontTest, WindowsFamiliesMapToMetricCompatibleFaces) {
  EXPECT_EQ(gfx::SubstituteFamily("Courier New"), "Liberation Mono");
  // The family is matched without regard to case.
  EXPECT_EQ(gfx::SubstituteFamily("arial"), "Liberation Sans");
  EXPECT_EQ(gfx::SubstituteFamily("Times New Roman"), "Liberation Serif");
  // A family with no substitute comes back unchanged.
  EXPECT_EQ(gfx::SubstituteFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST_F(FontTest, FixedPitchAdvanceMatchesTheFaceAndScalesWithSize) {
  // Courier New's advance is 0.6 em: 12 pt = 12 * 254 / 72 units an em.
  gfx::FontAttributes courier;
  courier.family = "Courier New";
  courier.pointSize = 12;
  const double width = gfx::MeasureText(courier, "0123456789").width;
  // An em is about 42.33 units, so one character is 25.4 wide and ten are 254.
  EXPECT_NEAR(width, 10 * 0.6 * 12 * 254 / 72, 0.5);
  courier.pointSize = 24;
  EXPECT_NEAR(gfx::MeasureText(courier, "0123456789").width, 2 * width, 0.5);
  // Empty text has no width but keeps the font's height, so a blank line can still be laid out.
  const gfx::TextExtent extent = gfx::MeasureText(courier, "");
  EXPECT_EQ(extent.width, 0);
  EXPECT_GT(extent.ascent, 0);
  EXPECT_GT(extent.descent, 0);
}

}  // namespace
}  // namespace rt
