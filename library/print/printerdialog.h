#pragma once
// kpPdlg: the printer and its job settings chosen in the system's print
// dialog, given to a new print engine or print preview.

#include <memory>

#include "library/print/kpcprn3.h"
#include "runtime/core/value.h"

// Shows the print dialog and returns a new engine (a kpcPrv3 preview with
// lPreview true) on the chosen printer, constructed with lShowErrMsg
// (true), oOwner and lDev, carrying the dialog's copies, orientation, paper
// bin, resolution, collation, colour, duplex, font mode, form and print file
// (when its printer opened). Not created yet. Null when the user cancels.
std::shared_ptr<kpcPrn3> kpPdlg(const rt::Value& lPreview = {}, const rt::Value& lShowErrMsg = {},
                                const rt::Value& oOwner = {}, const rt::Value& lDev = {});
