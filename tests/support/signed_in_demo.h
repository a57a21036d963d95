// The demo world of `zorvix --demo` started in the test process, the P2P
// transport on its server and its account signed in: the peer of the tests
// that drive the viewer's actions with real sessions.
#pragma once

#include <memory>
#include <string>

#include "account/quarn_server.h"
#include "device/ppcs_init.h"
#include "ui/main/demo_world.h"

struct SignedInDemo {
  DemoWorld demo;
  std::unique_ptr<CQuarnServer> account;

  // "" when everything runs, else what failed.
  std::string Start() {
    std::string error;
    if (!demo.Start(&error)) return "the demo world: " + error;
    account = std::make_unique<CQuarnServer>();
    const std::string p2p = demo.p2p_init();
    account->SetTransportHooks({[p2p] { InitTransportWith(p2p); }, [] { P2pShutdown(); }});
    if (account->InitEndpointsAt(demo.discovery_url()) != 0) return "no account service";
    if (account->Login(demo.user(), demo.password()) != 0) return "the demo account refused";
    return "";
  }
  // The account (and with it the transport) first, then the world.
  void Stop() {
    account.reset();
    demo.Stop();
  }
};
