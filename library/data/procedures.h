#pragma once
// The procedures of the data layer that the program starts by name.

// Registers ErrorSys, the first start procedure. Call once, at start.
void RegisterDataProcedures();
