#pragma once
// MAPIMAIL: mail handed to the mail library QmxMapi.Dll through the DLL-call
// facility. The library is loaded and its entry points are bound once, on the
// first send, and kept; every entry point the program calls is checked when
// it is bound. Problems are appended to Varnholt.PRN in the current folder.
// Only the GUI thread sends mail.

#include <functional>
#include <string>

#include "runtime/core/value.h"

namespace client {

// The boxes the mail layer shows besides Notify; tests put in their own.
struct MailBoxes {
  // The runtime's plain message box with `text`, until the user closes it.
  std::function<void(const std::string& text)> plain;
  // kpQmsg: `text` for `hundredths` of a second, closing itself.
  std::function<void(const std::string& text, int hundredths)> passing;
};
// The boxes in force.
MailBoxes CurrentMailBoxes();
// Puts `boxes` in force and returns the ones before.
MailBoxes SetMailBoxes(MailBoxes boxes);

// Hands the mail to the library: `cAdresses` names the recipients joined by
// ";" ("CC:" before a copy recipient), `cAttachments` the files joined by
// ";" (not a text: none). True when the library took the mail; false after
// a message box (and, for a refused send or a library problem, a line in
// Varnholt.PRN), with what failed in `failure` when given: one sentence for
// the sender's own box and log line. A refused logon or send shows the
// library's own text for it (QmxMapiLastProblem, when the library has it and
// gives one), which is then also what failed; else the code's text from
// NotifyError, and what failed names the step and the code.
bool MyMapiSendMail(const std::string& cSubject, const std::string& cMessage, const std::string& cAdresses,
                    const rt::Value& cAttachments, std::string* failure = nullptr);

// Whether the last mail the library took went out to the recipients itself
// (over SMTP), rather than into the user's mail program for the user to send;
// after a failed send, whether the whole mail had gone to the server when the
// program's end cut the send short. False when the library cannot say.
bool MailWasSubmitted();

// Makes the library ready: loads and binds it when it is not loaded yet, and
// initialises MAPI when the library says it is not. False after a box and a
// Varnholt.PRN line ("QMXMAPI.DLL not found!", a missing entry point, or
// "MAPI Error: " + code), with what failed in `failure` when given; the
// library is then released, so the next call tries again.
bool QmxMapiI(std::string* failure = nullptr);

// Releases the library; the next send loads and binds it again.
void ReleaseMailLibrary();

// The text NotifyError shows for the Simple MAPI code `nErr`: the code's name
// padded to 24 characters, "Successful!" for 0, "Unknown Mapi Error" for 7,
// any other number or no number.
std::string MapiErrorText(const rt::Value& nErr);

// Shows MapiErrorText(nErr) in the plain message box.
void NotifyError(const rt::Value& nErr);

}  // namespace client
