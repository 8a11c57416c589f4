/*
 * Tests the testing::ClientApp fixture. Each instance builds its own temporary bundle and data
 * root and seeds the client's defaults from the JSON constants it is given. On destruction it
 * removes both directories and clears the shared state a test changed: the server URLs and the
 * application delegate. The other tests check that the Options fields decide which plist files are
 * written into the bundle, and that testing::json accepts only strict JSON.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/UI/Application.h"
#include "testing/ClientApp.h"

namespace {

namespace fs = std::filesystem;

TEST(ClientApp, ANewClientSeesNothingOfThePreviousOne) {
    // Declared outside the inner block so both paths can still be checked after `first` has been
    // destroyed.
    fs::path bundle, dataRoot;
    {
        testing::ClientApp first({.constants = testing::json(R"({"serverUrl":"http://const.test/"})")});
        bundle = first.bundle();
        dataRoot = first.dataRoot();
        EXPECT_EQ(DKUserDefaults::instance().current_ServerUrl(), "http://const.test/");
        // The global state is changed three ways (defaults, the DAO's servlet URL, the app
        // delegate), and the second instance below must see none of them.
        DKUserDefaults::instance().setCurrent_ServerUrl("http://changed.test/");
        DravikServerJsonDAO::setServerServletUrl("http://changed.test/servlet");
        first.installLabelledDelegate();
    }
    // Leaving the block destroys `first`, which must delete both directories.
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_FALSE(fs::exists(dataRoot));

    testing::ClientApp second;
    EXPECT_NE(second.bundle(), bundle);
    EXPECT_EQ(ui::Application::shared().delegate(), nullptr);
    // Only checks that the changed URL is gone, since the default constants of `second` may hold
    // any other URL.
    EXPECT_NE(DKUserDefaults::instance().current_ServerUrl(), "http://changed.test/");
    EXPECT_NE(DravikServerJsonDAO::getServerServletUrl(), "http://changed.test/servlet");
}

TEST(ClientApp, WritesTheBundleItIsAskedFor) {
    // The three flags are the expected presence of Info.plist, DravikConstant.plist, and
    // DravikConstant.plist in the "extra" subdirectory.
    struct Case {
        const char* name;
        testing::ClientApp::Options options;
        bool info, constants, extra;
    };
    // fillBundle is called with the bundle directory, so a test can add its own content; here
    // writeBundle puts an empty object into "extra".
    const auto addExtra = [](const fs::path& dir) { testing::writeBundle(dir / "extra", base::Value::object()); };
    // Setting an option to {} clears it, so "no constants" drops DravikConstant.plist and
    // "nothing" also drops Info.plist.
    const Case cases[] = {
        {"defaults", {}, true, true, false},
        {"no constants", {.constants = {}}, true, false, false},
        {"nothing", {.constants = {}, .info = {}}, false, false, false},
        {"filled", {.fillBundle = addExtra}, true, true, true},
    };
    for (const auto& c : cases) {
        // Labels any failure in this iteration with the case name.
        SCOPED_TRACE(c.name);
        testing::ClientApp app(c.options);
        EXPECT_EQ(fs::exists(app.bundle() / "Info.plist"), c.info);
        EXPECT_EQ(fs::exists(app.bundle() / "DravikConstant.plist"), c.constants);
        EXPECT_EQ(fs::exists(app.bundle() / "extra" / "DravikConstant.plist"), c.extra);
    }

    // The repository's resources are detected through skins.plist, which none of the cases above
    // write.
    testing::ClientApp repository({.repositoryResources = true});
    EXPECT_TRUE(fs::exists(repository.bundle() / "skins.plist"));
}

TEST(ClientApp, JsonLiteralsThatAreNotJsonFailLoudly) {
    // A non-ASCII string must come through as the same UTF-8 text, and nested initializer lists
    // build the same object-with-array.
    EXPECT_EQ(testing::json(R"({"a":[1,"二"]})"), (base::Value{{"a", {1, "二"}}}));
    // Single quotes are not JSON, so parsing must throw instead of returning a partial value.
    EXPECT_THROW(testing::json("{'a':1}"), std::invalid_argument);
}

}  // namespace
