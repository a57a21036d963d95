// Skeleton of the P2P server.
#include "transport/p2p_server.h"

class P2pServer::Impl {};

P2pServer::P2pServer() = default;
P2pServer::~P2pServer() { Stop(); }
bool P2pServer::Start(const P2pServerOptions&, std::string* error) {
  if (error) *error = "not implemented yet";
  return false;
}
int P2pServer::port() const { return 0; }
void P2pServer::Stop() {}
int P2pServer::OnlineDeviceCount() const { return 0; }
