#include "client/vornimport.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "client/clientchoice.h"
#include "client/clienttable.h"
#include "client/fieldpositions.h"
#include "client/importframe.h"
#include "client/importnotes.h"
#include "library/data/guarded.h"
#include "library/data/sharedtables.h"
#include "library/popups/messagebox.h"
#include "library/popups/textprompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/procedures.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/files.h"
#include "runtime/os/places.h"
#include "runtime/table/fieldbytes.h"
#include "runtime/table/headercheck.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

constexpr int kFolderLength = 50;         // characters of the folder prompt's field
constexpr int kCompletedHundredths = 175;  // how long the closing note shows

// An LFRACE field the import reads, in the open table: its position, and
// where its bytes lie in a record, so that each record is judged and
// filtered where it lies (rt::RecordView), copying nothing.
struct LfraceField {
  int pos = 0;
  rt::FieldSpan span;
  std::string_view in(std::string_view record) const { return span.in(record); }
};

// The LFRACE fields the import reads.
struct LfraceFields {
  LfraceField year, fin, code, baseArea, area, trans, kilos, inSeason;
};

// A field the import reads: its name, the type it reads it as, where it is kept.
struct ReadField {
  const char* name;
  const char* type;
  LfraceField LfraceFields::*at;
};
constexpr ReadField kReadFields[] = {
    {"QYEAR", "D", &LfraceFields::year},        {"F_FINQRN", "C", &LfraceFields::fin},
    {"S_CODE", "C", &LfraceFields::code},       {"BASEAREA", "C", &LfraceFields::baseArea},
    {"S_AREA", "C", &LfraceFields::area},       {"Q_TRANS", "C", &LfraceFields::trans},
    {"Q_KILOS", "N", &LfraceFields::kilos},     {"AINSEASON", "L", &LfraceFields::inSeason}};

// A field type as a message names it: "C (text)".
std::string TypeName(const std::string& type) {
  static const std::map<std::string, const char*> kNames = {
      {"C", "text"}, {"N", "number"}, {"D", "date"}, {"L", "logical"}, {"M", "memo"}};
  const auto named = kNames.find(type);
  return named == kNames.end() ? type : type + " (" + named->second + ")";
}

// Finds the LFRACE fields the import reads and checks that each is of the
// type it reads; why the rows can't be read when one is missing or is not.
std::optional<std::string> FindLfraceFields(LfraceFields& at) {
  for (const ReadField& field : kReadFields)
    if (auto missing = FindFields({{field.name, &(at.*field.at).pos}}))
      return "LFRACE.DBF has no field " + *missing + ": its rows were not read";
  const rt::ArrayPtr structure = rt::DbStruct();
  for (const ReadField& field : kReadFields) {
    // name, type, width, decimals
    LfraceField& found = at.*field.at;
    const rt::ValueList& held = structure->items[found.pos - 1].array()->items;
    const std::string type = held[1].textOr("");
    if (type != field.type)
      return "LFRACE.DBF field " + held[0].textOr("") + " is of type " + TypeName(type) + ", not " +
             TypeName(field.type) + ": its rows were not read";
    found.span = rt::FieldSpanAt(found.pos);
  }
  return std::nullopt;
}

// The stock code of `record`: S_CODE as stored, then BASEAREA trimmed, or
// S_AREA trimmed when BASEAREA is blank.
std::string StockCode(const LfraceFields& at, std::string_view record) {
  const std::string baseArea = rt::AllTrim(at.baseArea.in(record));
  return std::string(at.code.in(record)) + (baseArea.empty() ? rt::AllTrim(at.area.in(record)) : baseArea);
}

// Whether `field` of `record` holds what no writer puts there: a control
// byte, as a record a crash zeroed holds; in QYEAR anything but a date or the
// empty date.
bool HoldsDamage(const LfraceFields& at, const ReadField& field, std::string_view record) {
  const std::string_view bytes = (at.*field.at).in(record);
  return rt::HoldsControlBytes(bytes) || (field.at == &LfraceFields::year && !rt::SpellsDate(bytes));
}

// Why `record` is left out as damaged: the fields the import reads that hold
// damage (HoldsDamage), each with its bytes quoted, after the stock code when
// that is readable. None when every one is whole: a text is made only for a
// damaged record.
std::optional<std::string> DamageNote(const LfraceFields& at, std::string_view record) {
  const auto damaged = [&](const ReadField& field) { return HoldsDamage(at, field, record); };
  if (std::none_of(std::begin(kReadFields), std::end(kReadFields), damaged)) return std::nullopt;
  std::string named;
  int fields = 0;
  for (const ReadField& field : kReadFields) {
    if (!damaged(field)) continue;
    named += (fields++ > 0 ? ", " : "") + std::string(field.name) + " \"" +
             ShownText(rt::ShownBytes((at.*field.at).in(record))) + "\"";
  }
  const std::string code = StockCode(at, record);
  return (rt::HoldsControlBytes(code) ? "" : QuotedCode(code) + ": ") + named +
         (fields == 1 ? " holds" : " hold") + " what no writer puts there: a damaged record, which adds nothing";
}

// Hashes a text held or viewed alike, so that a FIN is looked up where its bytes lie.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The clients by FIN and each client's stocks by code, so that a row finds
// its entry at once however many clients and codes a table holds.
class VornEntries {
 public:
  explicit VornEntries(std::vector<VornClient>& clients) : clients_(clients), stocks_(clients.size()) {
    for (size_t c = 0; c < clients.size(); ++c) {
      byFin_.try_emplace(clients[c].fin, c);  // a FIN entered twice: its first entry
      for (size_t s = 0; s < clients[c].stocks.size(); ++s) stocks_[c].try_emplace(clients[c].stocks[s].code, s);
    }
  }

  // The index of the first client whose FIN is `fin`; none when no client has it.
  std::optional<size_t> client(std::string_view fin) const {
    const auto found = byFin_.find(fin);
    return found == byFin_.end() ? std::nullopt : std::optional(found->second);
  }

  // Client `c`'s entry of `code`, made (its sums kept in `decimals`) when missing.
  VornStock& stock(size_t c, const std::string& code, int decimals) {
    std::vector<VornStock>& stocks = clients_[c].stocks;
    const auto [at, made] = stocks_[c].try_emplace(code, stocks.size());
    if (!made) return stocks[at->second];
    const rt::DecimalSum zero(decimals);
    return stocks.emplace_back(VornStock{code, zero, zero, zero});
  }

 private:
  std::vector<VornClient>& clients_;
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> byFin_;
  std::vector<std::unordered_map<std::string, size_t>> stocks_;  // per client: code -> position in its stocks
};

// True for the codes that add to ACE: those "ABIU" contains.
bool AddsAce(std::string_view trans) {
  return !trans.empty() && std::string_view("ABIU").find(trans) != std::string_view::npos;
}

// True for the transaction codes whose Q_KILOS counts.
bool MovesFigures(std::string_view trans) { return trans == "C" || trans == "S" || AddsAce(trans); }

// What the current row's transaction code does to its stock entry with
// `kilos`: "C" adds to the catch, an ACE code adds to ACE and "S" takes from
// it, in season also to or from the TAC ACE; any other code does nothing.
void ApplyTransaction(const LfraceFields& at, std::string_view trans, const rt::DecimalSum& kilos,
                      VornStock& stock) {
  const bool inSeason = rt::FieldGet(at.inSeason.pos).logicalOr(false);
  if (trans == "C") {
    stock.catchFigure += kilos;
  } else if (trans == "S") {
    stock.ace -= kilos;
    if (inSeason) stock.tacAce -= kilos;
  } else if (AddsAce(trans)) {
    stock.ace += kilos;
    if (inSeason) stock.tacAce += kilos;
  }
}

// A row's Q_KILOS read from its `bytes` into `kilos`, or why the row of
// stock `code` is left out: bytes that are no number (a row of stars, as a
// writer leaves a figure too wide for the field, letters), a number too
// large to add up exactly, or one the field does not hold (a damaged table).
std::optional<std::string> ReadKilos(std::string_view bytes, const NumericFieldSize& size, const std::string& code,
                                     rt::DecimalSum& kilos) {
  switch (kilos.add(bytes)) {
    case rt::DecimalSum::Added::kNotANumber:
      return QuotedCode(code) + ": Q_KILOS \"" + rt::ShownBytes(bytes) + "\" is unreadable: it is not a number";
    case rt::DecimalSum::Added::kTooLarge:
      return QuotedCode(code) + ": Q_KILOS " + rt::ShownBytes(bytes) + " is too large to add up (10^20 or more)";
    case rt::DecimalSum::Added::kAdded:
      break;
  }
  const double value = kilos.total().value;
  if (!size.holds(value)) return UnfitFigure(code, "Q_KILOS", value, rt::ShownBytes(bytes));
  return std::nullopt;
}

// Why the current row's stock `code` is left out: it holds a byte
// Windows-1252 leaves undefined, which no table may hold.
std::optional<std::string> UndefinedByteNote(const std::string& code) {
  std::vector<rt::UnstorableCharacter> undefined;
  rt::DefinedCp1252(code, &undefined);
  if (undefined.empty()) return std::nullopt;
  return UnstorableCodeNote(undefined);
}

// "LFRACE record 12: ", how a note names the current row.
std::string RecordName() { return "LFRACE record " + std::to_string(rt::RecNo()) + ": "; }

// Whether an open failed for want of write permission: a read-only file,
// another user's, a read-only share or mount.
bool RefusedForWriting(const rt::ErrorPtr& failure) {
  return failure && failure->genCode == rt::gen::kOpen && failure->osCode == rt::os::winerr::kAccessDenied;
}

// Opens the folder's LFRACE shared in a new work area; read-only when the
// user may not write it, since the import only reads it. A table in use
// elsewhere is waited for (NetUse); one that cannot be read at all is
// outside data gone bad: its reason comes back, nothing is waited for.
std::optional<std::string> OpenLfrace(const std::string& folder) {
  const std::string table = folder + "LFRACE";
  rt::ErrorPtr failure;
  const auto opened = [&](bool readOnly) {
    failure = nullptr;
    return data::RunGuarded([&] {
      rt::DbUseArea(rt::Value(true), {}, table, rt::Value("LFRACE"), rt::Value(true), rt::Value(readOnly));
    }, &failure) && rt::Used();
  };
  bool readOnly = false;
  if (opened(readOnly)) return std::nullopt;
  if (RefusedForWriting(failure) && opened(readOnly = true)) return std::nullopt;
  if (failure && failure->genCode != rt::gen::kSharedOpen)
    return "LFRACE.DBF in " + folder + " could not be read: " + failure->description;
  NetUse(table, rt::Value(false), rt::Value("LFRACE"), rt::Value(0), rt::Value(true), {}, {}, rt::Value(readOnly));
  if (!rt::Used()) return "LFRACE.DBF in " + folder + " could not be opened";
  return std::nullopt;
}

// Sums the rows of the folder's LFRACE into `clients` (SumVornRows); the
// reason when its rows can't be read.
std::optional<std::string> ReadLfrace(const std::string& folder, std::vector<VornClient>& clients,
                                      NamedRows& ofNoKnownClient) {
  if (auto failure = OpenLfrace(folder)) return failure;
  std::optional<std::string> unread = SumVornRows(clients, ofNoKnownClient);
  rt::DbCloseArea();
  return unread;
}

// The clients of CLIENTS in record order, without stocks. A FIN entered
// twice is taken once: a second pass would clear the marks of the first and
// list every stock it wrote as untouched.
std::vector<VornClient> VornClients() {
  std::vector<VornClient> clients;
  std::unordered_set<std::string> fins;
  for (const ClientName& client : ClientList())
    if (fins.insert(client.fin).second) clients.push_back({client.fin, {}});
  return clients;
}

// The figures of `stock` as written: each sum rounded once, exactly, to the
// decimals of the field it goes to; quoted exactly when one does not fit.
ImportedFigures WrittenFigures(const VornStock& stock, const ImportRun::FigureSizes& sizes) {
  const int ace = sizes.ace.decimals, catchFigure = sizes.catchFigure.decimals, tacAce = sizes.tacAce.decimals;
  return {.ace = stock.ace.rounded(ace).value,
          .catchFigure = stock.catchFigure.rounded(catchFigure).value,
          .tacAce = stock.tacAce.rounded(tacAce).value,
          .exact = ImportedFigures::Exact{stock.ace.roundedText(ace), stock.catchFigure.roundedText(catchFigure),
                                          stock.tacAce.roundedText(tacAce)}};
}

// Writes client `client`'s stocks to its table and adds its untouched
// records to `untouched`. False when the run stops: the client refused, its
// table not had (ImportRun::Refuse), the user cancelled at the client's
// question (ImportRun::cancelled), or the program's end stopped it before a
// stock (ImportRun::stopped).
bool WriteVornClient(ImportRun& run, const VornClient& client, std::vector<UntouchedRecord>& untouched) {
  if (auto reason = run.OpenClient(client.fin)) {
    if (!run.cancelled()) run.Refuse({*reason});
    return false;
  }
  NamedRows notWritten = client.notRead;
  const std::string of = " of " + std::to_string(client.stocks.size());
  for (size_t s = 0; s < client.stocks.size(); ++s) {
    const VornStock& stock = client.stocks[s];
    if (run.StopsBefore("FIN " + client.fin + ", stock " + QuotedCode(stock.code) + " (" + std::to_string(s + 1) + of +
                        ")"))
      return false;
    if (auto why = run.WriteStock(stock.code, WrittenFigures(stock, run.figureSizes())).refused) notWritten.add(*why);
  }
  const std::vector<UntouchedRecord> left =
      run.ListUntouched(client.fin, "", UntouchedListed::All, notWritten.lines());
  untouched.insert(untouched.end(), left.begin(), left.end());
  return true;
}

// "FIN 1234567" for each client from `from` on: what a stop left out.
std::vector<std::string> FinsFrom(std::vector<VornClient>::const_iterator from,
                                  std::vector<VornClient>::const_iterator end) {
  std::vector<std::string> fins;
  for (; from != end; ++from) fins.push_back("FIN " + from->fin);
  return fins;
}

// The box that names the damaged records of no known client: a title, then
// each; none when there are none.
std::vector<std::string> NoKnownClientBox(const NamedRows& damaged) {
  if (damaged.empty()) return {};
  std::vector<std::string> box = {"Damaged LFRACE records of no known client, not read"};
  const std::vector<std::string> lines = damaged.lines();
  box.insert(box.end(), lines.begin(), lines.end());
  return box;
}

// Where the program's end stopped the reading of LFRACE, as a stop names it.
std::string StoppedReadingAt(long record) { return "LFRACE.DBF from record " + std::to_string(record); }

}  // namespace

std::string VornFolder(std::string answer) {
  answer = rt::os::VornPath(rt::Trim(answer));
  std::replace(answer.begin(), answer.end(), '\\', '/');
  if (!answer.ends_with('/')) answer += '/';
  return answer;
}

std::optional<std::string> SumVornRows(std::vector<VornClient>& clients, NamedRows& ofNoKnownClient) {
  // Records read from bytes that do not line up with the header would give
  // a client's year without some of its rows, or with rows made of others.
  if (auto mismatch = rt::HeaderMismatch())
    return "LFRACE.DBF does not match its header (" + *mismatch + "): its rows were not read";
  LfraceFields at{};
  if (auto unread = FindLfraceFields(at)) return unread;
  // A date field holds its day as "YYYYMMDD": a row's year is known by its bytes.
  const std::string yearStart = rt::DToS(BalanceYearStart());
  const NumericFieldSize kilosSize = FieldSizeAt(at.kilos.pos);
  VornEntries entries(clients);
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) {
    if (ProgramEnding()) return StoppedReadingAt(rt::RecNo());
    const std::string_view record = rt::RecordView();
    // Damage is named before any filter: a damaged field may hide the year,
    // the client or the code the record was written with.
    if (auto damage = DamageNote(at, record)) {
      const std::optional<size_t> client = entries.client(at.fin.in(record));
      (client ? clients[*client].notRead : ofNoKnownClient).add(RecordName() + *damage);
      continue;
    }
    if (at.year.in(record) != yearStart) continue;
    const std::optional<size_t> client = entries.client(at.fin.in(record));
    if (!client) continue;
    const std::string code = StockCode(at, record);
    const std::string_view trans = at.trans.in(record);
    if (auto why = UndefinedByteNote(code)) {
      clients[*client].notRead.add(RecordName() + *why);
      continue;
    }
    rt::DecimalSum kilos(kilosSize.decimals);
    if (MovesFigures(trans)) {
      if (auto why = ReadKilos(at.kilos.in(record), kilosSize, code, kilos)) {
        clients[*client].notRead.add(RecordName() + *why);
        continue;
      }
    }
    ApplyTransaction(at, trans, kilos, entries.stock(*client, code, kilosSize.decimals));
  }
  return std::nullopt;
}

void VornData() {
  RT_PROC("VornData");
  std::vector<VornClient> clients = VornClients();
  if (clients.empty()) return Tell({"You need to setup the FIN numbers first"});
  // Only a 7-digit FIN names a stock table: checked before any is written.
  for (const VornClient& client : clients)
    if (!IsValidFin(client.fin)) return Tell({"The FIN '" + client.fin + "' in the clients is not 7 digits",
                                               "Nothing was imported"});
  const std::string folder =
      VornFolder(kpGetStr(rt::Value("Enter Path to Vorn Folder eg ('C:\\VORN\\')"), kFolderLength, {},
                          rt::Value("c:\\vorn\\")));
  if (ProgramEnding()) return;
  if (!rt::File(folder + "LFRACE.DBF")) return Tell({"Path doesn't point to Vorn folder as required"});
  ImportRun run(ImportKind::Vorn, folder);
  NamedRows ofNoKnownClient;
  const std::optional<std::string> failure = ReadLfrace(folder, clients, ofNoKnownClient);
  const std::vector<std::string> noKnownClient = NoKnownClientBox(ofNoKnownClient);
  run.NoteRunLines(noKnownClient);
  if (failure) {
    if (run.StopsBefore(*failure)) return run.FinishStopped(FinsFrom(clients.begin(), clients.end()));
    return Tell({*failure});
  }
  if (!noKnownClient.empty()) Tell(noKnownClient);
  std::vector<UntouchedRecord> untouched;
  const auto writeNotUpdated = [&untouched] {
    if (!untouched.empty()) WriteNotUpdated(untouched);
  };
  for (auto client = clients.cbegin(); client != clients.cend(); ++client) {
    if (!run.StopsBefore("FIN " + client->fin) && WriteVornClient(run, *client, untouched)) continue;
    return run.FinishEarly("FIN " + client->fin, FinsFrom(client + 1, clients.cend()), writeNotUpdated);
  }
  run.CloseClient();
  run.Finish(writeNotUpdated);
  kpQmsg(rt::Value("Data from Vorn - Completed"), {}, rt::Value(kCompletedHundredths));
}

void RegisterVornImportProcedures() {
  rt::RegisterProcedure("VornData", [](rt::ValueList&) {
    VornData();
    return rt::Value();
  });
}

}  // namespace client
