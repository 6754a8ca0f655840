// The memory-file listing.

#include "library/data/memfiledump.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/memvar.h"
#include "runtime/os/files.h"
#include "tests/library/testfolder.h"

namespace {

using rt::Value;

TEST(MemFileDump, ListsOnlyWhatTheFileAddsAndChangesNoVariable) {
  libtest::TempFolder dir("memdump");
  {
    // Both variables are saved to the file and released with this scope. Below, only DUMPOLD is
    // declared again, which leaves DUMPNEW as the one variable the file adds.
    rt::PrivateScope scope;
    rt::DeclarePrivate("DUMPOLD");
    rt::MemvarPut("DUMPOLD", Value("saved"));
    rt::DeclarePrivate("DUMPNEW");
    rt::MemvarPut("DUMPNEW", Value(rt::NewArray({Value(1), Value(2), Value(3)})));
    ASSERT_TRUE(rt::SaveMemvars(rt::os::ResolvePath("test.qvf"), "DUMP*"));
  }
  rt::PrivateScope scope;
  rt::DeclarePrivate("DUMPOLD");
  rt::MemvarPut("DUMPOLD", Value("running"));
  rt::ArrayPtr added = ReadAnyQVFFile("test.qvf");
  ASSERT_EQ(added->size(), 1u);
  EXPECT_EQ(rt::MemvarGet("DUMPOLD").text(), "running") << "a variable in use keeps its value";
  // Elements are indented one space deeper than the array that holds them.
  EXPECT_EQ(DumpDataOfAnyComplexity(added->at(1)), "\r\n A -> 3 elements\r\n  N -> 1\r\n  N -> 2\r\n  N -> 3");
}

TEST(MemFileDump, AttributesAreTakenApartFromTheLargest) {
  // The second argument chooses the set of names, 1 for variables and 2 for methods. Each name
  // found is followed by " | ", the last one too, and 0 gives an empty text.
  EXPECT_EQ(ChkAttr(2817, 1), "VAR_CLASS_SHARED | CLASS_HIDDEN | ");
  EXPECT_EQ(ChkAttr(259, 1), "VAR_INSTANCE | CLASS_EXPORTED | ");
  EXPECT_EQ(ChkAttr(0, 1), "");
  EXPECT_EQ(ChkAttr(1027, 2), "METHOD_ACCESS | CLASS_EXPORTED | ");
  rt::ArrayPtr members = rt::NewArray({Value(rt::NewArray({Value("cargo"), Value(259)}))});
  EXPECT_EQ(DumpMembers(members, 1), "\r\n iVars\r\n  cargo               VAR_INSTANCE | CLASS_EXPORTED | ");
}

}  // namespace
