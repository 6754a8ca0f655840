#include "client/makefiles.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client/clientchoice.h"
#include "client/clientstocktable.h"
#include "client/clienttable.h"
#include "client/datafile.h"
#include "client/disowneddatafile.h"
#include "client/globals.h"
#include "library/popups/messagebox.h"
#include "library/popups/notify.h"
#include "library/popups/textprompts.h"
#include "library/popups/textviewer.h"
#include "library/util/logsecrets.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/fieldbytes.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;

constexpr int kPasswordChars = 20;
constexpr int kFilesMadeHundredths = 75;

constexpr size_t kMostNamedFigures = 10;  // of a client's damaged figure fields, in its box
// The figure fields a data file carries.
constexpr const char* kFigureFields[] = {"ACE", "CATCH", "CARRY", "TACACE"};

Value FieldOf(const char* name) { return rt::FieldGet(rt::FieldPos(name)); }

// The current record's figure fields whose bytes spell no number, each
// named with its stock ("Stock SNA1, field ACE: \"**********\""): read, they
// would go into the file as 0, an infinity or their leading digits.
void NameDamagedFigures(const std::string& stock, std::vector<std::string>& damaged) {
  for (const char* field : kFigureFields) {
    const std::string bytes = rt::FieldBytes(rt::FieldPos(field));
    if (!rt::SpellsNumber(bytes))
      damaged.push_back("Stock " + stock + ", field " + field + ": \"" + rt::ShownBytes(bytes) + "\"");
  }
}

// The stocks of the client's table `name` in STOCK order, and its figure
// fields that hold no number in `damaged`; the ACECC template open shared
// again afterwards. The message that ends the run when the client has no
// table yet or it can't be opened.
std::optional<std::string> ReadStocks(const ClientName& client, const std::optional<std::string>& name,
                                      std::vector<StockFigures>& stocks, std::vector<std::string>& damaged) {
  // A FIN that is not 7 digits names no table: its client has none.
  if (!name || !rt::File(DataPath() + *name + ".dbf")) {
    ReopenStockTemplate();
    return "FIN " + client.fin + " Stocks not setup yet - aborting.";
  }
  std::optional<std::string> refusal = OpenClientStockTable(client.fin);
  for (; !refusal && !rt::Eof(); rt::DbSkip(1)) {
    const std::string stock = rt::Trim(FieldOf("STOCK").textOr(""));
    NameDamagedFigures(stock, damaged);
    stocks.push_back({stock, FieldOf("ACE"), FieldOf("CATCH"), FieldOf("CARRY"), FieldOf("TACACE")});
  }
  ReopenStockTemplate();
  return refusal;
}

// Why a client's file was not made, for the user.
struct NotMade {
  std::vector<std::string> lines;
  bool endsRun = true;  // the clients after it are not handled either
};

// The message naming the stocks a client's table holds more than once.
NotMade StocksHeldTwiceMessage(const ClientName& client, const std::vector<std::string>& stocks) {
  std::string list;
  for (const std::string& stock : stocks) list += (list.empty() ? "" : ", ") + stock;
  return {{"FIN " + client.fin + " holds " + (stocks.size() > 1 ? "stocks " : "stock ") + list +
               " more than once: its file is not made.",
           "Leave one record per stock in \"Enter ACE, Catch and Carry\",", "then make its file again."},
          false};
}

// The message naming the figure fields of a client's table that hold no number.
NotMade DamagedFiguresMessage(const ClientName& client, const std::vector<std::string>& damaged) {
  std::vector<std::string> lines = {"FIN " + client.fin + " has figures that are not numbers: its file is not made."};
  const size_t named = std::min(damaged.size(), kMostNamedFigures);
  lines.insert(lines.end(), damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(named));
  if (damaged.size() > named) lines.push_back("... and " + std::to_string(damaged.size() - named) + " more");
  lines.push_back("Enter them again in \"Enter ACE, Catch and Carry\", then make its file again.");
  return {std::move(lines), false};
}

// `notMade` saying that the client's data file made before (`earlierFile`,
// named `fileName`), when there is one, stays as it was and is not to be
// sent; marked so, eMail File(s) asks before it sends it, until the file is
// made again.
NotMade EarlierFileNotToSend(NotMade notMade, const std::string& earlierFile, const std::string& fileName) {
  if (!rt::File(earlierFile)) return notMade;
  notMade.lines.push_back("Its file " + fileName + " made before stays as it was: do not send it.");
  if (const std::string failure = MarkNotToSend(earlierFile, notMade.lines); !failure.empty())
    notMade.lines.push_back("eMail File(s) was not told so: " + failure + ".");
  return notMade;
}

void Show(const NotMade& notMade) {
  rt::ValueList lines(notMade.lines.begin(), notMade.lines.end());
  Notify(Value(rt::NewArray(std::move(lines))));
}

// The client's data file `fileName` made from its table `name` and shown, or
// why it was not.
std::optional<NotMade> MakeFileFromTable(const ClientName& client, const std::optional<std::string>& name,
                                         const std::string& fileName) {
  std::vector<StockFigures> stocks;
  std::vector<std::string> damaged;
  if (auto refusal = ReadStocks(client, name, stocks, damaged)) return NotMade{{*refusal}};
  if (const std::vector<std::string> twice = StocksHeldTwice(stocks); !twice.empty())
    return StocksHeldTwiceMessage(client, twice);
  if (!damaged.empty()) return DamagedFiguresMessage(client, damaged);
  const RecordList records = DataFileRecords(client, stocks, rt::Date::today(), rt::Time());

  const std::string password = kpPWbox("Enter the Password Supplied by Trelvik for " + client.fin, kPasswordChars);
  if (rt::AllTrim(password).empty()) return NotMade{{"Must enter a Password - Aborting"}};
  util::KeepOutOfLogs(password);

  const std::string path = DataPath() + fileName;
  if (std::string failure = WriteDataFile(path, records, password); !failure.empty()) return NotMade{{failure}};
  // Made anew, the file may be sent again: a mark left would only ask needlessly.
  if (const std::string failure = ClearNotToSend(path); !failure.empty())
    Show({{fileName + " was made, but eMail File(s) will still ask before it sends it: " + failure + "."}});
  DispTxt(path);
  return std::nullopt;
}

// The client's data file made and shown, or why it was not. Whatever kept
// Create File from making it again, the file made before may no longer say
// what the table holds: it is marked not to send.
std::optional<NotMade> MakeFile(const ClientName& client) {
  const std::optional<std::string> name = ClientTableName(client.fin);
  const std::string fileName = name.value_or("") + ".ADT";
  std::optional<NotMade> notMade = MakeFileFromTable(client, name, fileName);
  // A FIN that is not 7 digits names no file, so none was made before.
  if (!notMade || !name) return notMade;
  return EarlierFileNotToSend(std::move(*notMade), DataPath() + fileName, fileName);
}

}  // namespace

void MakeFiles() {
  RT_PROC("MakeFiles");
  const std::vector<ClientName> clients = ChooseClients("What files to setup");
  bool everyFileMade = true;
  for (const ClientName& client : clients) {
    if (auto notMade = MakeFile(client)) {
      Show(*notMade);
      if (notMade->endsRun) return;
      everyFileMade = false;
    }
  }
  if (!clients.empty() && everyFileMade) kpQmsg("Files made.", {}, kFilesMadeHundredths);
}

void RegisterMakeFilesProcedures() {
  rt::RegisterProcedure("MakeFiles", [](rt::ValueList&) {
    MakeFiles();
    return Value();
  });
}

}  // namespace client
