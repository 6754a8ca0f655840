// The printer lists over a test printer device, and the printer choice box
// on real windows, offscreen.

#include "library/popups/printerchoice.h"

#include <gtest/gtest.h>

#include <chrono>

#include "library/popups/printerlists.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::AwaitFocusOn;
using testing::ClickButton;
using testing::ClickButtonAndAwaitFocusOn;
using testing::Driver;
using testing::TypeInto;

// The first name is the beginning of the second, and "HP" begins both, which is what the tests of
// cut-off and ambiguous names rely on.
const std::vector<std::string> kPrinters = {"HP LaserJet 4", "HP LaserJet 4 PS", "PDF"};

[[noreturn]] void FailOnTheDevice() {
  rt::RaiseError(rt::MakeError(1, "printer gone"));
  // Reached only if RaiseError returns. A [[noreturn]] function must not return, so the throw
  // covers that path.
  throw std::logic_error("the error block did not break");
}

// Puts a test device in force for the life of the object.
class TestDevice {
 public:
  explicit TestDevice(std::vector<std::string> printers, std::vector<PrinterFont> fonts = {}, bool defaultFails = false) {
    PrinterDevice device;
    // The closures hold copies of the arguments, so the device works on after the constructor has
    // ended.
    device.printers = [printers] { return printers; };
    device.openDefault = [defaultFails] {
      if (defaultFails) FailOnTheDevice();
      return std::string("PDF");
    };
    device.defaultFonts = [fonts] { return fonts; };
    // Keeps the device that was in force for the destructor to put back; nested test devices
    // therefore have to end in reverse order.
    before_ = SetPrinterDevice(device);
  }
  ~TestDevice() { SetPrinterDevice(before_); }

 private:
  PrinterDevice before_;
};

std::vector<std::string> Texts(const Value& array) {
  std::vector<std::string> texts;
  // An item that is no text shows up as "?", so it fails the comparison instead of vanishing from
  // it.
  for (const Value& v : array.array()->items) texts.push_back(v.textOr("?"));
  return texts;
}

TEST(PrinterLists, PrintersAndTheDefaultComeFromTheDevice) {
  TestDevice device(kPrinters);
  Value name = "old", list;
  EXPECT_TRUE(kpGetPrn(name, list));
  EXPECT_EQ(name, Value("PDF"));
  EXPECT_EQ(Texts(list), kPrinters);
}

TEST(PrinterLists, NoPrinterGivesABlankAndAnEmptyList) {
  TestDevice device({});
  // Both variables start with old contents, so the blank and the empty array prove that they were
  // overwritten.
  Value name = "old", list = Value(rt::NewArray({"stale"}));
  EXPECT_FALSE(kpGetPrn(name, list));
  EXPECT_EQ(name, Value(" "));
  EXPECT_TRUE(list.array()->empty());
  EXPECT_TRUE(kpGetFonts().array()->empty());
}

TEST(PrinterLists, AnErrorOnTheDeviceKeepsWhatWasFoundAndTheErrorBlock) {
  // Only opening the default printer fails here; listing the printers works. Hence the full list
  // next to a blank name.
  TestDevice device(kPrinters, {}, true);
  Value block(rt::NewBlock([](rt::ValueList&) { return Value(false); }));
  rt::ErrorBlock(block);
  Value name, list;
  EXPECT_FALSE(kpGetPrn(name, list));
  EXPECT_EQ(name, Value(" "));
  EXPECT_EQ(Texts(list), kPrinters);
  EXPECT_EQ(rt::ErrorBlock(), block) << "the error block in force before is back";
  // Takes the test's block out again, so that it does not answer errors in later tests.
  rt::ErrorBlock(Value());
}

TEST(PrinterLists, FontsAreScalableOnceEachAndSorted) {
  // Seven fonts go in. 12.Courier and 12.Symbol, each with one flag false, are in neither expected
  // list, and the second 12.Times New Roman is dropped as a repeat. That leaves four with exact
  // comparison and three without.
  TestDevice device(kPrinters, {{"12.Times New Roman"}, {"12.Arial Bold"}, {"12.Arial"}, {"12.Courier", false, true},
                                {"12.Symbol", true, false}, {"12.Times New Roman"}, {"10.Arial"}});
  // Set explicitly, as the outcome depends on it, and put back to false at the end for the tests
  // that follow.
  rt::Set(rt::set::kExact, false);
  EXPECT_EQ(Texts(kpGetFonts()), (std::vector<std::string>{"10.Arial", "12.Arial Bold", "12.Times New Roman"}))
      << "12.Arial is left out: 12.Arial Bold, listed before, begins with it";
  rt::Set(rt::set::kExact, true);
  EXPECT_EQ(Texts(kpGetFonts()), (std::vector<std::string>{"10.Arial", "12.Arial", "12.Arial Bold", "12.Times New Roman"}));
  rt::Set(rt::set::kExact, false);
}

TEST(PrinterChoice, OnlyAListedPrinterIsTakenByEveryWayOut) {
  RunScenario([] {
    TestDevice device(kPrinters);
    const Value list(rt::NewArray({"HP LaserJet 4", "HP LaserJet 4 PS", "PDF"}));
    {
      // The driver must exist before kpPrnDlg is called, since that call returns only when the box
      // has closed. The braces end each driver, joining its threads, before the next box with the
      // same title opens.
      Driver typist([] {
        EXPECT_TRUE(testing::SaveShot("  Printers", "popups_printers.png"));
        TypeInto("  Printers", {{Qt::Key_Return}});
      });
      // The blanks around the given name do not count either, and the full match wins although "HP
      // LaserJet 4" is also a beginning of it.
      EXPECT_EQ(kpPrnDlg("Choose Printer for Report:", 0, " hp laserjet 4 ps ", list), "HP LaserJet 4 PS")
          << "another case, Enter on OK: the name as listed";
    }
    {
      // A button's action drops the input still waiting, so each refusal
      // (which puts the focus on the field) is awaited before the next stroke.
      Driver typist([] {
        TypeInto("  Printers", {{Qt::Key_Return}});  // a prefix of two printers: refused
        AwaitFocusOn("  Printers", "QComboBox");
        ClickButtonAndAwaitFocusOn("  Printers", "OK", "QComboBox");
        TypeInto("  Printers", {{Qt::Key_Escape}});
      });
      // "HP" was refused twice, once by Enter and once by OK, and Esc then gives the single blank
      // that stands for no choice.
      EXPECT_EQ(kpPrnDlg({}, 0, "HP", list), " ");
    }
    {
      Driver typist([] {
        ClickButtonAndAwaitFocusOn("  Printers", "OK", "QComboBox");  // no such printer
        ClickButton("  Printers", "Cancel");
      });
      // "Canon" begins no listed name, so this refusal is for an unknown printer, where the one
      // above was for an ambiguous one.
      EXPECT_EQ(kpPrnDlg({}, 1, "Canon", list), " ");
    }
    {
      Driver typist([] { TypeInto("  Printers", {{Qt::Key_Return}}); });
      // No list is passed, so both the printers and the preset name come from the test device.
      EXPECT_EQ(kpPrnDlg("Choose Printer:"), "PDF") << "looked up: the default printer, Enter on OK";
    }
  });
}

TEST(PrinterChoice, WithoutPrintersTheBoxSaysSoAndGivesUp) {
  RunScenario([] {
    TestDevice device({});
    const auto start = std::chrono::steady_clock::now();
    // No driver is needed: the box has to end by itself.
    EXPECT_EQ(kpPrnDlg(), " ");
    // Checks only that the message stayed up for at least 1.2 seconds; with no upper bound, a slow
    // machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
  });
}

}  // namespace
}  // namespace popups
