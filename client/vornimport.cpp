#include "client/vornimport.h"

#include <algorithm>
#include <array>

#include "library/data/sharedtables.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

// The LFRACE fields the import reads, and their positions in the open table.
struct LfraceFields {
  int year, fin, code, baseArea, area, trans, kilos, inSeason;
};

std::optional<std::string> FindLfraceFields(LfraceFields& at) {
  const std::array<std::pair<const char*, int*>, 8> wanted = {{{"QYEAR", &at.year},
                                                               {"F_FINQRN", &at.fin},
                                                               {"S_CODE", &at.code},
                                                               {"BASEAREA", &at.baseArea},
                                                               {"S_AREA", &at.area},
                                                               {"Q_TRANS", &at.trans},
                                                               {"Q_KILOS", &at.kilos},
                                                               {"AINSEASON", &at.inSeason}}};
  for (const auto& [name, pos] : wanted) {
    *pos = rt::FieldPos(name);
    if (*pos == 0) return std::string(name);
  }
  return std::nullopt;
}

std::string Text(int pos) { return rt::FieldGet(pos).textOr(""); }

// The stock code of the current row: S_CODE as stored, then BASEAREA
// trimmed, or S_AREA trimmed when BASEAREA is blank.
std::string StockCode(const LfraceFields& at) {
  const std::string baseArea = rt::AllTrim(Text(at.baseArea));
  return Text(at.code) + (baseArea.empty() ? rt::AllTrim(Text(at.area)) : baseArea);
}

VornStock& StockEntry(VornClient& client, const std::string& code) {
  auto found = std::find_if(client.stocks.begin(), client.stocks.end(),
                            [&code](const VornStock& stock) { return stock.code == code; });
  if (found != client.stocks.end()) return *found;
  return client.stocks.emplace_back(VornStock{code});
}

// What the current row's transaction code does to its stock entry.
void ApplyTransaction(const LfraceFields& at, VornStock& stock) {
  const std::string trans = Text(at.trans);
  const double kilos = rt::FieldGet(at.kilos).numOr(0);
  const bool inSeason = rt::FieldGet(at.inSeason).logicalOr(false);
  if (trans == "C") {
    stock.catchFigure += kilos;
  } else if (trans == "S" || std::string_view("ABIU").find(trans) != std::string_view::npos) {
    const double signedKilos = trans == "S" ? -kilos : kilos;
    stock.ace += signedKilos;
    if (inSeason) stock.tacAce += signedKilos;
  }
}

}  // namespace

std::vector<VornClient> VornClients() {
  if (rt::Select(rt::Value("CLIENTS")) == 0) {
    NetUse("CLIENTS", rt::Value(false), rt::Value("CLIENTS"));
  } else {
    rt::DbSelectArea(rt::Value("CLIENTS"));
  }
  std::vector<VornClient> clients;
  const int fin = rt::FieldPos("F_FIN");
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) clients.push_back({Text(fin), {}});
  return clients;
}

std::string VornFolder(std::string answer) {
  answer = rt::Trim(answer);
  if (!answer.ends_with('\\')) answer += '\\';
  return answer;
}

std::optional<std::string> SumVornRows(std::vector<VornClient>& clients) {
  LfraceFields at{};
  if (auto missing = FindLfraceFields(at)) return missing;
  const rt::Date yearStart = rt::Date::fromYmd(2008, 10, 1);
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) {
    const rt::Value year = rt::FieldGet(at.year);
    if (!year.isDate() || year.date() != yearStart) continue;
    const std::string fin = Text(at.fin);
    auto client = std::find_if(clients.begin(), clients.end(), [&fin](const VornClient& c) { return c.fin == fin; });
    if (client == clients.end()) continue;
    ApplyTransaction(at, StockEntry(*client, StockCode(at)));
  }
  return std::nullopt;
}

}  // namespace client
