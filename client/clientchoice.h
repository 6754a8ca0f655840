#pragma once
// The clients a data-exchange run works on: every client of the GUI thread's
// work area `Clients` in record order, and the user's choice of one of them
// or all. Making the data files and mailing them choose alike.

#include <string>
#include <vector>

namespace client {

// A client as the exchange files name it: F_FIN as stored, the legal name trimmed.
struct ClientName {
  std::string fin;
  std::string legalName;
};

// Every client of the work area `Clients`, from its first record to its end;
// none when no such work area is open. The current work area stays current.
std::vector<ClientName> ClientList();

// The client as the choice and the mail show it: "FIN: name".
std::string ClientOption(const ClientName& client);

// The clients a run works on, in record order; none means the run ends.
// No clients: tells "You need to setup the FIN numbers first". Several: asks
// `question` over "One only" and "All FINs", and after "One only" asks
// "Which One" over the clients' options. Esc or "Cancel" at either question
// gives none; with one client nothing is asked.
std::vector<ClientName> ChooseClients(const std::string& question);

}  // namespace client
