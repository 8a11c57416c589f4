#pragma once
// A client for the tree tests: the repository's bundle (for the tree images), the settings pointed
// at a FakeServer, the application delegate with its activity label, and a root navigation stack
// in the key window with a plain first screen (testing::ClientScreenTest).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/ClientScreenTest.h"
#include "testing/FakeServer.h"

namespace tree_test {

using base::Value;

using testing::json;

class TreeTest : public testing::ClientScreenTest {};

}  // namespace tree_test
