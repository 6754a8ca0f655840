#include "client/acereport.h"

#include <algorithm>
#include <vector>

#include "library/controls/decorationstatics.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/resay.h"
#include "library/controls/textstatics.h"
#include "library/data/sharedtables.h"
#include "library/data/userlog.h"
#include "library/popups/printerchoice.h"
#include "library/popups/printerlists.h"
#include "library/print/kpcprv3.h"
#include "library/util/csvexport.h"
#include "library/util/numbers.h"
#include "library/util/prompts.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr int kEsc = 27;
constexpr int kAlt = 327680;
// Keys the report thread posts to its dialog: switch its key handling off
// and on again, in the dialog's own thread.
constexpr double kKeysOff = 10099.1;
constexpr double kKeysOn = 10099.2;
constexpr double kFirstStockRow = 9.3;

struct Client {
  std::string fin;      // as stored
  std::string heading;  // "FIN: legal name"
};

struct Stock {
  std::string stock;
  rt::Value ace, catchValue, carry;
};

// Shows `text` on a message static, when there is one. Captions change
// safely from any thread.
void Say(const rt::Value& oMsg, const std::string& text) {
  if (auto label = oMsg.as<rt::GuiStatic>()) label->setCaption(rt::Value(text));
}

std::vector<Client> ReadClients() {
  std::vector<Client> clients;
  if (!NetUse("CLIENTS", rt::Value(false), rt::Value("Clients"))) return clients;
  const int fin = rt::FieldPos("F_FIN"), name = rt::FieldPos("LEGALNAME");
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) {
    const std::string f = rt::FieldGet(fin).textOr("");
    clients.push_back({f, f + ": " + rt::Trim(rt::FieldGet(name).textOr("").substr(0, 25))});
  }
  rt::DbCloseArea();
  return clients;
}

// The client's stocks in STOCK order; none when the client has no table yet
// (the empty template stands in). The table is the client's alone while it
// is read: a window or an import that holds it is waited for.
std::vector<Stock> ReadStocks(const std::string& fin) {
  std::vector<Stock> stocks;
  const std::string table = "A" + rt::Trim(fin.substr(0, 7));
  if (!rt::File(table + ".dbf") || !NetUse(table, rt::Value("Excl"), rt::Value("ACECC"))) return stocks;
  const int stock = rt::FieldPos("STOCK"), ace = rt::FieldPos("ACE"), catchPos = rt::FieldPos("CATCH"),
            carry = rt::FieldPos("CARRY");
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) {
    stocks.push_back({rt::FieldGet(stock).textOr(""), rt::FieldGet(ace), rt::FieldGet(catchPos), rt::FieldGet(carry)});
  }
  rt::DbCloseArea();
  std::stable_sort(stocks.begin(), stocks.end(), [](const Stock& a, const Stock& b) { return a.stock < b.stock; });
  return stocks;
}

void SetKeys(const rt::Value& oDlg, bool on) {
  if (!oDlg.isNil()) rt::PostAppEvent(rt::gui::event::kKeyboard, rt::Value(on ? kKeysOn : kKeysOff), {}, oDlg);
}

}  // namespace

void VHHdr(kpcPrn3& oP, double& nLine, int /*nOrd*/, const std::string& cFIN, double nC1, double nC2, double nC3,
           double nC4) {
  RT_PROC("VHHdr");
  const std::string order = "Stock";
  const std::string before = oP.newFont(rt::Value("15.Times New Roman Italic"));
  oP.PrCenter(2, "Stock/ACE/Catch/Carry Report");
  oP.setItal(rt::Value("off"));
  oP.setCond(rt::Value("on"));
  oP.PrLn(3, 1, "Report Date: " + rt::DToC(rt::Date::today()) + " " + rt::Time());
  oP.PrLn(4, 1, "    Printer: " + oP.devName().textOr(""));
  oP.PrLn(5, 1, " Sort Order: " + order);
  oP.PrLn(5, 126, "Page " + kpStrnum(rt::Value(oP.nPage)));
  oP.newFont(rt::Value("10.Arial "));
  oP.setPt(rt::Value(25.41));
  oP.PrPt(6, 3.5, "For FIN:");
  oP.newFont(rt::Value("10.Arial Bold"));
  oP.PrPt(6, 9.4, cFIN);
  oP.PrPt(8, nC1, "Stock");
  oP.PrPt(8, nC2 + 8, "    ACE");
  oP.PrPt(8, nC3 + 8, "  Catch");
  oP.PrPt(8, nC4 + 8, "  Carry");
  oP.newFont();
  oP.PrLn(8.1, 1, std::string(81, '_'));
  oP.PrLn(8.2, 1, std::string(81, '_'));
  nLine = kFirstStockRow;
  oP.newFont(rt::Value(before));
}

rt::Value VHrpt(const std::string& cPrinter, const rt::Value& oMsg1, const rt::Value& oMsg2, const rt::Value& oMsg3,
                int nOrd, bool lPreview, const rt::Value& oDlg) {
  RT_PROC("VHrpt");
  const bool lDev = false;
  Say(oMsg1, "Processing...");
  kpLog(rt::Value("Entered ACE Balance Report"));
  const std::vector<Client> clients = ReadClients();
  if (clients.empty()) {
    util::Notify({"You need to setup the FIN numbers first"});
    return rt::Value();
  }
  std::shared_ptr<kpcPrn3> engine;
  if (lPreview) {
    engine = std::make_shared<kpcPrv3>(rt::Value(cPrinter), rt::Value(), rt::Value(), rt::Value(lDev));
    SetKeys(oDlg, false);
  } else {
    engine = std::make_shared<kpcPrn3>(rt::Value(cPrinter));
  }
  engine->create();
  if (engine->lInitErr) {
    engine->destroy();
    SetKeys(oDlg, true);
    return rt::Value(false);
  }
  kpcPrn3& p = *engine;
  p.startDoc(rt::Value("Stock/ACE/Catch/Carry Report"));
  double nLine = 1;
  int nCounter = 0;
  const double nC1 = 3, nC2 = 15, nC3 = 30, nC4 = 45;
  p.setPt(rt::Value(25.41));
  const int pageLen = PrintPageLen();
  for (size_t i = 0; i < clients.size(); ++i) {
    const std::vector<Stock> stocks = ReadStocks(clients[i].fin);
    VHHdr(p, nLine, nOrd, clients[i].heading, nC1, nC2, nC3, nC4);
    int spaceCtr = 0;
    for (const Stock& s : stocks) {
      if (nLine >= pageLen) {
        p.newPage();
        nLine = 1;
        VHHdr(p, nLine, nOrd, clients[i].heading, nC1, nC2, nC3, nC4);
        spaceCtr = 0;
      }
      p.PrLn(nLine, nC1, s.stock.substr(0, 10));
      p.PrLn(nLine, nC2, kpFixup(s.ace, rt::Value(12)));
      p.PrLn(nLine, nC3, kpFixup(s.catchValue, rt::Value(12)));
      p.PrLn(nLine, nC4, kpFixup(s.carry, rt::Value(12)));
      nLine += 1;
      // A blank row after every four stock rows.
      if (++spaceCtr > 3) {
        nLine += 1;
        spaceCtr = 0;
      }
      ++nCounter;
      Say(oMsg2, "Records: " + std::to_string(nCounter) + "  FIN: " + clients[i].fin);
    }
    if (i + 1 < clients.size()) {
      p.newPage();
      nLine = 1;
    }
  }
  Say(oMsg3, "Sending Report to printer...");
  const bool printed = p.endDoc();
  if (lPreview) {
    static_cast<kpcPrv3&>(p).openPwin(rt::Value(), rt::Value(true), rt::Value(), rt::Value(4), rt::Value(), rt::Value(),
                                      rt::Value(), rt::Value(), rt::Value(), rt::Value(15));
  } else if (printed) {
    Say(oMsg1, "All Done...");
    Say(oMsg3, "Report on its way to Printer");
  } else {
    Say(oMsg1, "Printing failed");
    Say(oMsg3, " ");
    util::Notify({"The report could not be printed", "on " + cPrinter});
  }
  SetKeys(oDlg, true);
  engine->destroy();
  if (!oDlg.isNil()) rt::SetAppFocus(oDlg);
  kpLog(rt::Value("VIP report complete"));
  return rt::Value(true);
}

void prnkeys(const rt::Value& nKey, const rt::Value& oDlg, std::string& cPrinter, const rt::Value& aPrns,
             const rt::Value& oMsg1,
             const rt::Value& oMsg2, const rt::Value& oMsg3, const rt::Value& oPrName, bool& lExit, int nOrd) {
  auto dlg = oDlg.as<kpcDlg>();
  if (!dlg) return;
  if (nKey.isNumber() && (nKey.num() == kKeysOff || nKey.num() == kKeysOn)) {
    dlg->lHandleKeys = nKey.num() == kKeysOn;
    return;
  }
  if (!dlg->lHandleKeys) return;
  const int key = rt::gui::WholeKey(nKey);
  auto is = [key](char letter) { return key == letter || key == letter + 32 || key == kAlt + letter; };
  if (key == kEsc || is('Q')) {
    lExit = true;
  } else if (is('C')) {
    Say(oMsg2, " ");
    Say(oMsg3, " ");
    Say(oMsg1, "Loading...");
    const std::string chosen =
        kpPrnDlg(rt::Value("Choose Printer for Report:"), rt::Value(1), rt::Value(cPrinter), aPrns);
    Say(oMsg1, " ");
    // A blank answer is a cancel: the printer stays.
    if (!rt::Trim(chosen).empty()) {
      cPrinter = rt::Trim(chosen);
      Say(oPrName, cPrinter);
    }
  } else if (is('P') || is('R')) {
    Say(oMsg1, " ");
    Say(oMsg2, " ");
    Say(oMsg3, " ");
    rt::LaunchProcedure("VHrpt", {rt::Value(cPrinter), oMsg1, oMsg2, oMsg3, rt::Value(nOrd), rt::Value(is('P')), oDlg});
  }
}

void printRep() {
  RT_PROC("printRep");
  const rt::Value colors = kpSetColor();
  std::string cPrinter;
  rt::Value aPrns(rt::NewArray({}));
  bool lExit = false;
  const int nOrder = 1;
  auto oDlg = kpDlg(rt::Value(12), rt::Value(44), rt::Value("  Trelvik Report:  ACE / Catch / Carry "));
  oDlg->icon = 1;
  oDlg->create();
  const rt::Value dlg(oDlg);
  oDlg->onClose = rt::NewBlock([oDlg](rt::ValueList&) {
    oDlg->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
    return rt::Value();
  });
  oDlg->setMinSize(rt::Value(rt::NewArray({rt::Value(oDlg->currentSize().w), rt::Value(oDlg->currentSize().h)})));
  oDlg->setMaxSize(rt::Value(rt::NewArray({rt::Value(oDlg->currentSize().w), rt::Value(oDlg->currentSize().h)})));
  oDlg->SetBtn(rt::Value("disablemax"));
  const rt::Value area(oDlg->drawingArea);
  kpSay(2, 4, "Printer: ", area, rt::Value(5), rt::Value("L"), {}, rt::Value("9.Arial Bold"));
  const rt::Value oPrName(kpSay(2, 9, " ", area, rt::Value(25.5), rt::Value("L"), {}, rt::Value("9.Arial")));
  const rt::Value box(kpStat(7, 4, 5, 30, area, rt::Value("recessedbox")));
  const rt::Value oMsg1(kpSay(2, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  const rt::Value oMsg2(kpSay(3, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  const rt::Value oMsg3(kpSay(4, 1.5, " ", box, rt::Value(29), rt::Value("C"), {}, rt::Value("11.Arial")));
  const rt::Value keys(rt::NewBlock([&](rt::ValueList& a) {
    prnkeys(a[0], dlg, cPrinter, aPrns, oMsg1, oMsg2, oMsg3, oPrName, lExit, nOrder);
    return rt::Value();
  }));
  oDlg->onKeyboard = keys;
  oDlg->drawingArea->onKeyboard = keys;
  std::shared_ptr<kpcPshBtn> preview;
  auto button = [&](double row, double col, double width, const char* caption, int key, int group) {
    PshBtnArgs a;
    a.nRow = row;
    a.nCol = col;
    a.nColWd = width;
    a.oParent = area;
    a.xCap = rt::Value(caption);
    a.bAct = rt::Value(rt::NewBlock([oDlg, key](rt::ValueList&) {
      oDlg->post(rt::gui::event::kKeyboard, rt::Value(key));
      return rt::Value();
    }));
    a.nGroup = rt::Value(group);
    auto b = kpPshBtn(a);
    // Enter on a button acts as its letter; every key goes to the dialog.
    b->onKeyboard = rt::NewBlock([oDlg, key](rt::ValueList& args) {
      const int typed = rt::gui::WholeKey(args[0]);
      oDlg->post(rt::gui::event::kKeyboard, typed == 13 ? rt::Value(key) : args[0]);
      return rt::Value();
    });
    return b;
  };
  button(2, 35, 8.5, "~Change Printer", 'C', 1);
  preview = button(7, 36, 6, "~Preview", 'P', 2);
  button(9, 36, 6, "~Run", 'R', 2);
  button(11, 36, 6, "~Quit", kEsc, 3);
  oDlg->Register();
  oDlg->show();
  kpReSay(oMsg1, rt::Value("Finding default printer..."),
          rt::Value(rt::NewArray({rt::Value(rt::gui::color::kRed), colors.array()->get(2)})),
          rt::Value("10.Arial Bold"));
  rt::Value defaultPrinter;
  kpGetPrn(defaultPrinter, aPrns);
  cPrinter = rt::Trim(defaultPrinter.textOr(""));
  if (cPrinter.empty()) {
    Say(oMsg1, "No printer found!");
    Say(oMsg2, "Report is cancelled.");
    rt::Sleep(100);
    oDlg->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
  } else {
    Say(oPrName, cPrinter);
    kpReSay(oMsg1, rt::Value(" "), colors, rt::Value("11.Arial"));
  }
  rt::SetAppFocus(dlg);
  rt::SetAppFocus(preview->self());
  rt::DispatchEventsUntil([&](int) { return lExit; });
  oDlg->destroy();
}

void RegisterAceReportProcedures() {
  rt::RegisterProcedure("printRep", [](rt::ValueList&) {
    printRep();
    return rt::Value();
  });
  rt::RegisterProcedure("VHrpt", [](rt::ValueList& args) {
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : rt::Value(); };
    return VHrpt(arg(0).textOr(""), arg(1), arg(2), arg(3), arg(4).intOr(1), arg(5).logicalOr(false), arg(6));
  });
}
