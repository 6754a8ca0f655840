#pragma once
// The mail procedures of the data exchange: the clients' data files
// (SendFiles) and the client registration file (SendDetails) mailed to the
// trading service through the mail library (maillibrary.h), each attempt
// recorded in MAPILog.txt. Both run in the GUI thread.

namespace client {

// Writes the client registration file F<FIN>.ERG of every client in the work
// area Clients and mails it; tells the outcome and logs it. Nothing is
// written, mailed or logged when there is no client, when the recipients are
// not set, when the first client's FIN (which names the file) is not 7
// digits, or when the file cannot be written (the user is told why).
void SendDetails();

// Mails the data files A<FIN>.ADT of one client or of every client (the
// user chooses; Esc cancels) in one mail; tells the outcome and logs it. When
// a chosen client's FIN is not 7 digits (it names no file: named on one line,
// as SendDetails names it), its file is missing, or what stands at the file's
// name is a symbolic link (live or dangling) or anything else but a plain
// file, nothing is mailed and the box and the log say so; so it is when a
// chosen client's file is one Create File said not to send
// (disowneddatafile.h) and the user, asked, does not send it all the same.
// Nothing is mailed or logged when the recipients are not set.
// A send cut short once the whole mail had gone to the server is told and
// logged as perhaps sent: to be checked before it is sent again.
void SendFiles();

// Registers SendDetails and SendFiles, which the menu and the main window start by name.
void RegisterMailProcedures();

}  // namespace client
