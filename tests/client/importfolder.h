#pragma once
// A data folder as the imports find it in the program: the tables of a
// data-exchange run open in this thread as start-up leaves them. The file dialog answers `chosen`; each box is
// recorded and answered by `answers` (keyed by its first line, 1 otherwise);
// the stock window the imports restart is a stand-in that counts its starts.
// Reports and sheets are written by FishServeText and SheetText.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "client/importframe.h"
#include "client/tablecatalogue.h"
#include "runtime/core/procedures.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "tests/client/datafolder.h"
#include "tests/client/exchangetables.h"
#include "tests/support/await.h"
#include "tests/support/seams.h"

namespace client::testing {

inline std::atomic<int> gStockWindowStarts = 0;

// The control bytes the import tests put in a cell (0x01, a tab, ESC, the end
// mark 0x1A, DEL): each byte, the character a note names, and how a box
// shows it.
struct CellControlByte {
  char byte;
  const char *named, *shown;
};
inline constexpr CellControlByte kCellControlBytes[] = {{'\x01', "U+0001", "<01>"},
                                                        {'\t', "U+0009", "<09>"},
                                                        {'\x1B', "U+001B", "<1B>"},
                                                        {'\x1A', "U+001A", "<1A>"},
                                                        {'\x7F', "U+007F", "<7F>"}};

// An "ACE Register Report" of client `fin` with `stockRows` under its header
// (Stock, Fishing Year, In-season TAC ACE, Total ACE, Reported Catch).
inline std::string FishServeText(const std::string& fin, const std::string& stockRows) {
  return "ACE Register Report for balance year,\r\nPrinted 14/12/2008\r\nClient Number," + fin +
         "\r\nNorthern Catch Company\r\n\r\nStock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n" +
         stockRows;
}

// A spreadsheet's sheet of client `fin` with `stockRows` under its header.
inline std::string SheetText(const std::string& fin, const std::string& stockRows) {
  return fin + ",Southern Quota Ltd\r\nStock,ACE,Catch,Carry,TACCACE\r\n" + stockRows;
}

class ImportFolder : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    rt::testing::FixClock(rt::Date::fromYmd(2026, 12, 14), "09:30:15");
    rt::Set(rt::set::kDeleted, true);
    rt::Set(rt::set::kSoftSeek, true);
    previousPrompts_ = util::SetPrompts({[this](const std::vector<std::string>& lines,
                                                const std::vector<std::string>&) {
                                           boxes.push_back(lines);
                                           const std::string first = lines.empty() ? "" : lines.front();
                                           if (atBox) atBox(first);
                                           if (auto turn = answersInTurn.find(first);
                                               turn != answersInTurn.end() && !turn->second.empty()) {
                                             const int answer = turn->second.front();
                                             turn->second.erase(turn->second.begin());
                                             return answer;
                                           }
                                           auto it = answers.find(first);
                                           return it == answers.end() ? 1 : it->second;
                                         },
                                         [](const std::string&) { return std::string(); },
                                         [](const std::string&) { return false; }});
    previousChooser_ = SetImportFileChooser([this](const std::string& title) {
      titles.push_back(title);
      return chosen;
    });
    rt::RegisterProcedure("ACECC", [](rt::ValueList&) {
      ++gStockWindowStarts;
      return rt::Value();
    });
    gStockWindowStarts = 0;
    OpenExchangeTables(folder(), {});
  }
  void TearDown() override {
    SetImportFileChooser(previousChooser_);
    util::SetPrompts(previousPrompts_);
    rt::testing::ClearSeams();
    DataFolder::TearDown();
  }

  // Lets the program's file-open dialog answer again.
  void useFileDialog() { SetImportFileChooser(previousChooser_); }
  // Writes `text` to `name` in the folder; returns its full path.
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The stock window's starts once `expected` of them came (within the
  // tests' patience); for none expected, after a fifth of a second for a
  // late one to show.
  int stockWindowStarts(int expected) const {
    if (expected == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    else
      rt::testing::AwaitTrue([expected] { return gStockWindowStarts >= expected; });
    return gStockWindowStarts;
  }
  // A client table's records in STOCK order as "STOCK ACE CATCH CARRY TACACE LUPD"
  // (figures as whole numbers, LUPD T or F), read in a work area of its own.
  std::vector<std::string> stockRecords(const std::string& fin) {
    const int current = rt::Select();
    std::vector<std::string> records;
    if (rt::DbUseArea(true, {}, path("A" + fin), "PEEK", true, true)) {
      rt::DbCreateIndex(path("peek"), "STOCK");
      for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
        std::string record = rt::Trim(rt::FieldGet(rt::FieldPos("STOCK")).textOr(""));
        for (const char* name : {"ACE", "CATCH", "CARRY", "TACACE"})
          record += " " + std::to_string(static_cast<long>(rt::FieldGet(rt::FieldPos(name)).numOr(0)));
        records.push_back(record + (rt::FieldGet(rt::FieldPos("LUPD")).logicalOr(false) ? " T" : " F"));
      }
      rt::DbCloseArea();
    }
    rt::DbSelectArea(rt::Value(current));
    return records;
  }
  // Puts records "STOCK ACE CATCH CARRY" into the client's table, made from the template.
  void storeStocks(const std::string& fin, const std::vector<std::tuple<std::string, int, int, int>>& rows) {
    const int current = rt::Select();
    ASSERT_TRUE(rt::DbCreate(path("A" + fin + ".dbf"), rt::Value(TableFields("ACECatchCarry"))));
    ASSERT_TRUE(rt::DbUseArea(true, {}, path("A" + fin), "FILL", false));
    for (const auto& [stock, ace, catchFigure, carry] : rows) {
      rt::DbAppend();
      rt::FieldPut(rt::FieldPos("STOCK"), rt::Value(stock));
      rt::FieldPut(rt::FieldPos("ACE"), rt::Value(ace));
      rt::FieldPut(rt::FieldPos("CATCH"), rt::Value(catchFigure));
      rt::FieldPut(rt::FieldPos("CARRY"), rt::Value(carry));
      rt::FieldPut(rt::FieldPos("LUPD"), rt::Value(true));
    }
    rt::DbCloseArea();
    rt::DbSelectArea(rt::Value(current));
  }
  // Adds a client to CLIENTS.
  void storeClient(const std::string& fin, const std::string& name) {
    const int current = rt::Select();
    rt::DbSelectArea(rt::Value("CLIENTS"));
    rt::DbAppend();
    rt::FieldPut(rt::FieldPos("F_FIN"), rt::Value(fin));
    rt::FieldPut(rt::FieldPos("LEGALNAME"), rt::Value(name));
    rt::DbUnlock();
    rt::DbSelectArea(rt::Value(current));
  }
  // CLIENTS as "FIN|name" in record order.
  std::vector<std::string> clients() {
    const int current = rt::Select();
    std::vector<std::string> rows;
    rt::DbSelectArea(rt::Value("CLIENTS"));
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1))
      rows.push_back(rt::Trim(rt::FieldGet(rt::FieldPos("F_FIN")).textOr("")) + "|" +
                     rt::Trim(rt::FieldGet(rt::FieldPos("LEGALNAME")).textOr("")));
    rt::DbSelectArea(rt::Value(current));
    return rows;
  }
  // True when the ACECC work area holds the (empty) template again and
  // the client's table is free to be opened alone.
  bool templateBackFor(const std::string& fin) {
    const int current = rt::Select();
    bool back = rt::Select(rt::Value("ACECC")) != 0;
    if (back) {
      rt::DbSelectArea(rt::Value("ACECC"));
      back = rt::FieldPos("LUPD") > 0 && rt::LastRec() == 0;
    }
    if (back && (back = rt::DbUseArea(true, {}, path("A" + fin), "ALONE", false))) rt::DbCloseArea();
    rt::DbSelectArea(rt::Value(current));
    return back;
  }

  std::vector<std::string> chosen;      // the files the dialog answers
  std::vector<std::string> titles;      // the dialog's titles
  std::map<std::string, int> answers;   // a box's answer by its first line
  std::map<std::string, std::vector<int>> answersInTurn;  // the answers of such boxes in turn, before `answers`
  std::function<void(const std::string& first)> atBox;    // what comes as each box shows, before its answer

 private:
  util::Prompts previousPrompts_;
  ImportFileChooser previousChooser_;
};

}  // namespace client::testing
