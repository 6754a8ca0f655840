// The user-log viewer over a log table built by the test.

#include "library/grid/userlogview.h"

#include <gtest/gtest.h>

#include "library/data/userlog.h"
#include "runtime/core/date.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/grid/gridtables.h"
#include "tests/library/grid/windowtypist.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::testing::RunScenario;

class UserLogViewer : public ::testing::Test {
 protected:
  libtest::TempFolder folder_{"grid-userlog"};
};

// Fills the log table at the path kpGetUserLogFile() gives with `notes` rows. The block runs for
// one row at a time and sets the fields by position: date, time, then the text.
void MakeLog(long notes) {
  gridtest::CreateTable(kpGetUserLogFile(), data::UserLogStructure(), notes, [](long i) {
    rt::FieldPut(1, Value(rt::Date::today()));
    rt::FieldPut(2, Value("12:00:00"));
    rt::FieldPut(3, Value("note " + std::to_string(i)));
  });
}

TEST_F(UserLogViewer, TheTitleCountsTheNotesAndEscOrCloseEndsTheView) {
  RunScenario([] {
    MakeLog(1234);
    struct Case {
      const char* name;
      Qt::Key key;
    };
    // Both cases read the one table made above. Qt::Key_Tab stands for the pair Tab, Return, so
    // the second case ends the view through the button rather than by Esc.
    for (const Case& c : {Case{"Esc", Qt::Key_Escape}, Case{"the Close button by Enter", Qt::Key_Tab}}) {
      gridtest::WindowTypist typist("View User Log",
                                    c.key == Qt::Key_Tab ? std::vector<Qt::Key>{Qt::Key_Tab, Qt::Key_Return}
                                                         : std::vector<Qt::Key>{c.key});
      kpViewUserLog();
      // join() waits for the typing thread first, so the title is read after that thread has
      // stored it. An empty title would mean that no window came up.
      EXPECT_EQ(QString("    View User Log          1234 Records"), typist.join()) << c.name;
      EXPECT_EQ(0, rt::Select(Value("log"))) << c.name << ": the log's area is closed";
    }
  });
}

}  // namespace
