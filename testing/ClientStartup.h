#pragma once
// The start-up that the client's screen tests share, in two steps (the second also for tests
// without a server):
//
//     client_ = testing::startClientOn(server_, {.constants = constants}, nav_);
//     nav_ = testing::showStack(*client_, {DKViewController::create()}, nav_);
//
// startClientOn: a ClientApp with the options, the server started unless it runs, the servlet
// pointed at it, and the application delegate with its activity label (holding `root` as its
// root stack when given). showStack: a navigation stack holding the screens as the key window's
// root, the clock moved on until they have appeared.
#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"
#include "testing/ClientApp.h"
#include "testing/FakeServer.h"

class DKNavigationController;

namespace testing {

std::unique_ptr<ClientApp> startClientOn(FakeServer& server, const ClientApp::Options& options,
                                         std::shared_ptr<ui::NavigationController> root = nullptr);

// `screens` (bottom first) on `nav` (a new stack when null), made the key window's root; then
// the clock moves on `settle` seconds. Returns the stack.
std::shared_ptr<DKNavigationController> showStack(ClientApp& client, std::vector<ui::ViewControllerPtr> screens,
                                                  std::shared_ptr<DKNavigationController> nav = nullptr,
                                                  double settle = 1);

}  // namespace testing
