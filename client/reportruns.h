#pragma once
// The runs of the report that its dialog starts, numbered as started, and
// the dialog leaving them when the user stops waiting at the program's
// close: a run left makes nothing more and is told "not made" by its
// dialog. A run whose file is going in place is kept instead, and a later
// stop no longer leaves it: the user is told one account, the one on disk.
// Any thread.

#include "runtime/print/guiprinter.h"

namespace client {

// A new run's number, never 0 (0 stands for a run no dialog started).
unsigned StartReportRun();
// The number of the run started last; 0 before the first.
unsigned LastReportRun();
// Whether the dialog has left `run`: it stops between two rows of whatever
// it reads or draws and makes nothing. Never for run 0.
bool ReportRunLeft(unsigned run);
// The dialog leaves the runs up to `run`; false, leaving none, when `run`
// is kept already (its file goes in place).
bool LeaveReportRuns(unsigned run);
// The print job's go-on for `run`: between the pages of its file, whether
// the run is still wanted; before the file goes in place, keeps the run
// unless it was left first. Empty for run 0: its job always goes on.
rt::GuiPrinter::JobGoOn ReportRunGoOn(unsigned run);

}  // namespace client
