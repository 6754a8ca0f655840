#pragma once
// The ACE, catch and carry report: client by client, the stocks of each
// client's table with their ACE, catch and carry, on a printer or in the
// print preview. printRep is the dialog (GUI thread); its keys start VHrpt in
// a thread of its own, one run at a time, which prints each page header with
// VHHdr.

#include <functional>
#include <string>
#include <vector>

#include "library/print/kpcprn3.h"
#include "runtime/core/value.h"

// Shows the report dialog and runs its loop until the user leaves it and no
// report of it runs any more.
void printRep();
// The report body on printer cPrinter, in the thread that calls it: true when
// made; false when the printer could not be opened or a table lacks a field
// the report prints (the user is told, nothing is printed), or when the
// program's end refused its wait for a table another holds (the error log
// says so at once, naming the table; the user who stays is told); NIL
// without clients. Every table is read, and its fields checked, before the first page
// is made. The message statics (may be NIL) show its progress; oDlg, when not
// NIL, is the dialog that started the run: it gets the run's end notice
// however the run ends.
rt::Value VHrpt(const std::string& cPrinter, const rt::Value& oMsg1, const rt::Value& oMsg2, const rt::Value& oMsg3,
                int nOrd, bool lPreview, const rt::Value& oDlg);
// One page header on oP; leaves nLine at the first stock row, 9.3.
void VHHdr(kpcPrn3& oP, double& nLine, int nOrd, const std::string& cFIN, double nC1, double nC2, double nC3,
           double nC4);
// One stock of a client's table as the report prints it.
struct ReportStock {
  std::string stock;
  rt::Value ace, catchValue, carry;
};
// One stock row on oP at row nLine: the stock's first 10 characters at
// column nC1, then its ACE, catch and carry in the 12 places from nC2, nC3
// and nC4, thousands grouped; a figure too wide for its places fills them
// with "*".
void VHStockRow(kpcPrn3& oP, double nLine, const ReportStock& s, double nC1, double nC2, double nC3, double nC4);
// One client's pages as the report prints them.
struct ReportClient {
  std::string fin;                  // as stored
  std::string heading;              // "FIN: legal name"
  std::vector<ReportStock> stocks;  // in STOCK order
};
// The clients' pages on oP, from its page in hand on: each client begins a
// page headed by VHHdr, and a client's rows run on to pages of their own,
// headed again, after PrintPageLen rows. `stops` is asked before each
// client's page and before each stock row: once it holds, nothing more is
// drawn and false returned. `rowDrawn` hears of each row drawn: the rows so
// far and the client's FIN.
bool VHClientPages(kpcPrn3& oP, const std::vector<ReportClient>& clients, int nOrd, const std::function<bool()>& stops,
                   const std::function<void(int rows, const std::string& fin)>& rowDrawn);
// Registers printRep (the menu starts it by name) and VHrpt (the dialog
// starts it in a thread by name).
void RegisterAceReportProcedures();
