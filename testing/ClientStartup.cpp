/*
 * Builds a test client in two steps. startClientOn makes a ClientApp, starts the FakeServer when
 * it is not running, stores the server's base URL as the current server address and has a new JSON
 * servlet object read it, then installs the labelled delegate. showStack puts the screens on a
 * navigation stack, makes it the key window's root and advances the robot's clock.
 */
#include "testing/ClientStartup.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/UI/Window.h"

namespace testing {

std::unique_ptr<ClientApp> startClientOn(FakeServer& server, const ClientApp::Options& options,
                                         std::shared_ptr<ui::NavigationController> root) {
    auto client = std::make_unique<ClientApp>(options);
    if (!server.isRunning()) server.start();
    // The URL is stored before initServerUrl runs, so the servlet object picks up this server's
    // address.
    DKUserDefaults::instance().setCurrent_ServerUrl(server.baseUrl());
    DravikServerJsonDAO::create()->initServerUrl();
    client->installLabelledDelegate(std::move(root));
    return client;
}

std::shared_ptr<DKNavigationController> showStack(ClientApp& client, std::vector<ui::ViewControllerPtr> screens,
                                                  std::shared_ptr<DKNavigationController> nav, double settle) {
    if (!nav) nav = DKNavigationController::create();
    nav->setViewControllers(std::move(screens), false);
    client.window().setRootViewController(nav);
    client.window().makeKeyAndVisible();
    client.robot().advance(settle);
    return nav;
}

}  // namespace testing
