#pragma once
// MakeFiles: the data file A<FIN>.ADT of one client or of every client, each
// under the password the trading service supplied for that client, typed
// (masked) for every file and kept nowhere.

namespace client {

// In the GUI thread: chooses the clients ("What files to setup"), and for
// each in turn reads its stock table in STOCK order, asks its password,
// writes its data file and shows it; "Files made." once every client has its
// file. A client whose table holds a stock more than once, or a figure
// field whose bytes spell no number (stars, letters, "nan", NULs), gets no
// file: a message names the stocks (and the fields) and the run goes on with
// the next client. A client without a stock table, a blank or cancelled
// password, or a file that can't be written (all backup names taken
// included) ends the run with a message; files made before stay. Whenever
// Create File does not make a client's file again, whatever the cause (a
// password not given too: the table may have changed since), the file made
// before, if one is under its name, is marked not to send
// (disowneddatafile.h), the mark on the disk before the message shows.
// Every way out leaves the ACECC template open shared under ACECC.
void MakeFiles();

// Registers "MakeFiles", which the menu and the main window run by name.
void RegisterMakeFilesProcedures();

}  // namespace client
