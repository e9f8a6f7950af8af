// The machine's network: the servers of its [network] section handed to the
// share client, which the redirector then uses.
#include "platform/dos/share/share.h"
#include "platform/machine/machine.h"

namespace machine {

void start_network() {
  std::map<std::string, dos::share::Server> servers;
  for (const auto& [name, text] : current().network) {
    dos::share::Server server;
    if (dos::share::parse_server(text, server)) servers[name] = server;  // checked when the file was read
  }
  dos::share::start_network(servers);
}

}  // namespace machine
