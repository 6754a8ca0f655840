#pragma once
// Opening the three tables every working thread shares (STOCKS, the ACECC
// template, CLIENTS) and building their indexes at start-up, with a small
// progress window while an index is built.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

namespace client {

// Opens STOCKS (when it exists) and ACECC shared with their "Stock" index
// attached, then CLIENTS shared, each in a new work area; CLIENTS is current
// after. lIndex true (anything but false) first builds both indexes afresh.
// An index that is there but cannot be attached is reported, and the table
// stays open without it.
void tUseDbf(const rt::Value& lIndex = {});

// Builds the index of STOCKS and of ACECC afresh (cRx "Stocks", "ACECC" or
// "all" names the ones to build; a missing index is always built), each only
// when its table can be had alone at once: a table another copy of the
// program holds keeps its index as it is, never waited for. The work area
// current before stays current.
void kpNdxing(const std::string& cRx);

// Advances the progress bar `oBar` every nEvery (10) calls by the share of
// the current table keyed so far.
void ndxbar(const rt::GuiStaticPtr& oBar, const rt::Value& nEvery = {});

}  // namespace client
