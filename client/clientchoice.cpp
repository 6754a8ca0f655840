/*
 * Reads the client table into a list in memory and narrows it by up to two questions.
 * ChooseClients works on the copy ClientList made, and Options keeps its order, so an answer's
 * number leads back to its client.
 */
#include "client/clientchoice.h"

#include "library/popups/notify.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

namespace client {
namespace {

using rt::Value;

constexpr int kOneOnly = 1;

// Reads the current work area's record, so ClientList calls it only while its AreaScope is in
// force.
std::string FieldText(const char* name) { return rt::FieldGet(rt::FieldPos(name)).textOr(""); }

Value Options(const std::vector<ClientName>& clients) {
  std::vector<Value> options;
  for (const ClientName& client : clients) options.emplace_back(ClientOption(client));
  return Value(rt::NewArray(std::move(options)));
}

}  // namespace

std::vector<ClientName> ClientList() {
  std::vector<ClientName> clients;
  const int area = rt::Select(Value("Clients"));
  if (area == 0) return clients;
  rt::table::AreaScope inClients(area);
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) clients.push_back({FieldText("F_FIN"), rt::Trim(FieldText("LEGALNAME"))});
  return clients;
}

std::string ClientOption(const ClientName& client) { return client.fin + ": " + client.legalName; }

std::vector<ClientName> ChooseClients(const std::string& question) {
  std::vector<ClientName> clients = ClientList();
  if (clients.empty()) {
    Notify("You need to setup the FIN numbers first");
    return clients;
  }
  if (clients.size() == 1) return clients;
  const int scope = Notify(question, Value(rt::NewArray({"One only", "All FINs"})));
  if (scope == 0) return {};
  // With 0 handled above, an answer other than 1, such as 2 for "All FINs", keeps the whole list.
  if (scope != kOneOnly) return clients;
  const int chosen = Notify("Which One", Options(clients));
  // Answers count from 1, the vector from 0: of three clients, answer 3 takes clients[2], while 0
  // or 4 gives none.
  if (chosen < 1 || chosen > int(clients.size())) return {};
  return {clients[chosen - 1]};
}

}  // namespace client
