#pragma once
// KPHELP: the program's one help object, made by the first call that names a
// help file and shared by every thread, and help labels bound to it.

#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/guihelp.h"

// The program's help object, null while none was made. The first call with a
// help file (while there is none) makes it on cHelpFile with owner oOwner and
// title cTitle (NIL: ""); later calls return that object whatever they pass.
std::shared_ptr<rt::GuiHelp> kpHelpObj(const rt::Value& cHelpFile = {}, const rt::Value& oOwner = {},
                                       const rt::Value& cTitle = {});

// A help label with reference cnRefId, bound to oHelp (NIL: kpHelpObj(),
// left unbound while there is none).
std::shared_ptr<rt::GuiHelpLabel> kpHelpLabel(const rt::Value& cnRefId, const rt::Value& oHelp = {});
