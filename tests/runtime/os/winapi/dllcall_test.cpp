// The DLL-call facility: names, entry points, by-reference arguments, failures.

#include "runtime/os/winapi/dllcall.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"

namespace {

using rt::Value;
using rt::os::CallDll;
using rt::os::DllArg;
using rt::os::LoadDll;
using rt::os::PrepareCall;
using rt::os::UnloadDll;

// Points the plugin search at the folder the build supplies, before each test. The variable is not
// put back and stays set for the rest of the process.
class DllCallTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1); }
};

TEST_F(DllCallTest, LibraryNamesResolveOnlyToBuiltInsAndPlugins) {
  struct Case {
    const char* name;
    bool loads;
  };
  // Case and the ".dll" ending do not matter. Anything with a path is refused, even the full path
  // of an existing plugin, and so are the names of system libraries such as "libc.so.6".
  const Case cases[] = {
      {"USER32", true},         {"user32.dll", true},     {"Kernel32.DLL", true},
      {"ADVAPI32.DLL", true},   {"shell32", true},        {"WINMM.DLL", true},
      {"QmxMapi.Dll", true},    {"AUNZIP32.DLL", true},   {"nosuch.dll", false},
      {"", false},              {"../app/qmxmapi", false}, {VH_PLUGIN_FOLDER "/libqmxmapi.so", false},
      {"libc.so.6", false},     {"c", false},
  };
  for (const Case& c : cases) {
    // Handle 0 means the library did not load, so only other handles are unloaded.
    const int handle = LoadDll(c.name);
    EXPECT_EQ(handle != 0, c.loads) << c.name;
    if (handle) {
      EXPECT_TRUE(UnloadDll(handle));
    }
  }
}

TEST_F(DllCallTest, OnlyDeclaredEntryPointsCanBePrepared) {
  const int user32 = LoadDll("USER32");
  const int unzip = LoadDll("aunzip32.dll");
  ASSERT_NE(user32, 0);
  ASSERT_NE(unzip, 0);
  EXPECT_TRUE(PrepareCall(user32, "FindWindowA").valid());
  EXPECT_FALSE(PrepareCall(user32, "findwindowa").valid()) << "names are case-sensitive";
  EXPECT_FALSE(PrepareCall(user32, "GetTickCount").valid()) << "that one is KERNEL32's";
  EXPECT_TRUE(PrepareCall(unzip, "addUNZIP").valid());
  // A plugin's own helper symbols, and functions of the libraries it uses, are not entry points
  // even though its code may contain or call them.
  for (const char* hidden : {"vh_plugin_abi", "vh_entry_addUNZIP", "malloc", "zip_open"}) {
    EXPECT_FALSE(PrepareCall(unzip, hidden).valid()) << hidden;
  }

  // A prepared call keeps its library's code; the handle itself is gone.
  rt::os::PreparedCall initialise = PrepareCall(unzip, "addUNZIP_Initialise");
  EXPECT_TRUE(UnloadDll(unzip));
  EXPECT_FALSE(UnloadDll(unzip));
  EXPECT_FALSE(PrepareCall(unzip, "addUNZIP").valid());
  // The call was prepared before UnloadDll, so it still runs although its handle no longer accepts
  // PrepareCall.
  EXPECT_EQ(rt::os::ExecuteCall(initialise, {}), 0);
  UnloadDll(user32);
}

TEST_F(DllCallTest, ByReferenceArgumentsComeBackChanged) {
  char host[256] = {};
  // One byte less than the array leaves a final zero in place even if the name fills the rest.
  gethostname(host, sizeof host - 1);
  Value buffer(std::string(30, ' '));
  Value size(30);
  Value byValue(std::string(30, ' '));
  Value sizeByValue(30);
  // The size goes in as the buffer's length and comes back as the name's length without the zero:
  // for a name of 7 letters, 30 becomes 7 while the buffer stays 30 long. The host name must be
  // shorter than 30 characters.
  ASSERT_EQ(CallDll("KERNEL32", "GetComputerNameA", {DllArg::Ref(buffer), DllArg::Ref(size)}), 1);
  EXPECT_EQ(buffer.text().size(), 30u) << "a buffer keeps its length";
  EXPECT_EQ(buffer.text().substr(0, std::string(host).size() + 1), std::string(host) + '\0');
  EXPECT_EQ(size.num(), std::string(host).size());

  // Only the size is passed by reference here, so the call has no way to write into the text.
  CallDll("KERNEL32", "GetComputerNameA", {byValue, DllArg::Ref(sizeByValue)});
  EXPECT_EQ(byValue.text(), std::string(30, ' ')) << "a text passed by value is never written";
}

TEST_F(DllCallTest, FailuresRaiseADllErrorWhoseDefaultIsZero) {
  std::vector<std::string> seen;
  // The block notes the subsystem and operation of each error and answers false, which lets the
  // failed call return its default, 0. ErrorBlock hands back the block that was set before.
  const Value previous = rt::ErrorBlock(Value(rt::NewBlock([&seen](rt::ValueList& args) {
    auto error = args.at(0).as<rt::Error>();
    seen.push_back(error ? error->subSystem + ":" + error->operation : "?");
    return Value(false);
  })));
  EXPECT_EQ(CallDll("KERNEL32", "NoSuchFunction", {}), 0);
  EXPECT_EQ(CallDll("nosuch.dll", "Anything", {}), 0);
  // An empty prepared call has no function name, so its record ends after the colon.
  EXPECT_EQ(rt::os::ExecuteCall(rt::os::PreparedCall(), {}), 0);
  // The block refers to the local list "seen", so it must be replaced before this test returns.
  rt::ErrorBlock(previous);
  EXPECT_EQ(seen, (std::vector<std::string>{"DLL:NoSuchFunction", "DLL:Anything", "DLL:"}));
}

}  // namespace
