#pragma once
// The procedures of the data layer that the program starts by name.

// Registers ErrorSys, the first start procedure, the user-log trim kpLogsize
// (started in a thread of its own) and the system-variable functions callable
// by name, and makes kpLog the writer of the utilities' notes. Call once, at start.
void RegisterDataProcedures();
