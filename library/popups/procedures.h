#pragma once
// The popups that the program starts by name.

// Registers DispTxt(cFS, lAtEnd), the read-only text viewer the Reports menu
// opens on the import notes and the mail log. Call once, at start.
void RegisterPopupProcedures();
