// The init string: the transport's configuration (at least the P2P server
// addresses) encoded as 132 upper-case letters.
#pragma once

#include <string>
#include <vector>

struct P2pServerAddress {
  std::string host;  // dotted IPv4 or a name
  int port = 0;
};

// Encodes up to three "host:port" servers; "" when they do not fit.
std::string MakeInitString(const std::vector<P2pServerAddress>& servers);

// Decodes an init string; false when it is not one.
bool ParseInitString(const std::string& init, std::vector<P2pServerAddress>* servers);

// Parses "host:port" (port 1-65535); false when it is not one.
bool ParseHostPort(const std::string& text, P2pServerAddress* address);

// A server list as the callers give it: an init string, or "host:port" items
// separated by commas. False when it is neither.
bool ParseServerList(const std::string& text, std::vector<P2pServerAddress>* servers);
