// Choosing the clients of a data-exchange run through the real Notify boxes,
// answered by keys offscreen.

#include "client/clientchoice.h"

#include <gtest/gtest.h>

#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/exchangetables.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"

namespace client {
namespace {

using popups::testing::AwaitShownText;
using popups::testing::Driver;
using popups::testing::Stroke;
using popups::testing::TypeInto;
using rt::gui::testing::RunScenario;

// The second name has a comma and double quotes, so the option text is checked with them intact.
// The order matters too: one Down key must reach 1000002.
const std::vector<ClientName> kThree = {
    {"1000001", "Alpha Fishing"}, {"1000002", "Beta, \"Trawl\""}, {"1000003", "Gamma"}};

std::vector<std::string> Fins(const std::vector<ClientName>& clients) {
  std::vector<std::string> fins;
  for (const ClientName& client : clients) fins.push_back(client.fin);
  return fins;
}

using ClientChoice = testing::DataFolder;

TEST_F(ClientChoice, TheListIsInRecordOrderWithNamesTrimmedAndTheCurrentAreaKept) {
  RunScenario([this] {
    // 1000002 goes in first, so a list sorted by FIN would fail; the two blanks after Beta must be
    // gone from the option text.
    testing::OpenExchangeTables(folder(), {{"1000002", "Beta  "}, {"1000001", "Alpha"}});
    // Makes another area current, so that the Alias check catches a ClientList that leaves a
    // different table selected.
    rt::DbSelectArea(rt::Value("STOCKS"));
    const std::vector<ClientName> clients = ClientList();
    EXPECT_EQ(Fins(clients), (std::vector<std::string>{"1000002", "1000001"}));
    EXPECT_EQ(ClientOption(clients.front()), "1000002: Beta");
    EXPECT_EQ(rt::Alias(), "STOCKS");
    rt::DbCloseAll();
  });
}

TEST_F(ClientChoice, OneOrAllOrNoneAsAnswered) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), kThree);
    struct Case {
      const char* what;
      std::vector<Stroke> scope;  // at the question
      std::vector<Stroke> which;  // at "Which One", when asked
      std::vector<std::string> chosen;
    };
    // Return at the first question leads on to the second box just as the O key does. Esc at
    // either box gives an empty list, not all the clients.
    const Case cases[] = {
        {"All FINs", {{Qt::Key_A}}, {}, Fins(kThree)},
        {"One only, the second", {{Qt::Key_O}}, {{Qt::Key_Down}, {Qt::Key_Return}}, {"1000002"}},
        {"Esc at the question", {{Qt::Key_Escape}}, {}, {}},
        {"Esc at Which One", {{Qt::Key_Return}}, {{Qt::Key_Escape}}, {}},
    };
    for (const Case& c : cases) {
      // Set up before ChooseClients is called, which returns only once its boxes are answered.
      Driver user([&c] {
        EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send")) << c.what;
        TypeInto("Choose Option", c.scope);
        if (c.which.empty()) return;
        // Both boxes have the same title, so the wait is for a text of the second one; keys sent
        // too early could reach the first.
        EXPECT_TRUE(AwaitShownText("Choose Option", "1000002: Beta, \"Trawl\"")) << c.what;
        TypeInto("Choose Option", c.which);
      });
      EXPECT_EQ(Fins(ChooseClients("What files to send")), c.chosen) << c.what;
    }
    rt::DbCloseAll();
  });
}

TEST_F(ClientChoice, NoClientIsToldAndOneIsTakenUnasked) {
  RunScenario([this] {
    testing::OpenExchangeTables(folder(), {});
    {
      Driver user([] {
        EXPECT_TRUE(AwaitShownText("Message Alert", "You need to setup the FIN numbers first"));
        TypeInto("Message Alert", {{Qt::Key_Return}});
      });
      EXPECT_TRUE(ChooseClients("What files to setup").empty());
    }
    rt::DbAppend();
    rt::FieldPut(rt::FieldPos("F_FIN"), rt::Value("1000001"));
    // No Driver stands ready here: a single client must come back without a box, as nothing would
    // answer it.
    EXPECT_EQ(Fins(ChooseClients("What files to setup")), (std::vector<std::string>{"1000001"}));
    rt::DbCloseAll();
  });
}

}  // namespace
}  // namespace client
