/*
 * Registers test types with the shared DKClassRegistry and checks how it finds and builds them by
 * name. The registrars at namespace scope run during static initialization, so their names already
 * exist when the tests run. Each DKClass holds factories keyed by result type and argument types,
 * and create returns null when none matches. isClassOf checks the exact dynamic type. Tests that
 * register names of their own remove them again, because every test uses the same registry.
 */
#include <memory>
#include <string>

#include "Classes/Core/DKClassRegistry.h"
#include "SettingsFixture.h"

namespace {

// The virtual destructor makes the type polymorphic, so an object's exact dynamic type can be
// checked through a Screen pointer; made records which factory built the object.
struct Screen {
    virtual ~Screen() = default;
    std::string made;
};
struct FormScreen : Screen {};
struct SpecialFormScreen : FormScreen {};
struct Grid {
    Grid(int w, std::string t) : width(w), type(std::move(t)) {}
    int width;
    std::string type;
};

// Two factories sit under one name and are told apart by their arguments: create<Screen>() gives
// "plain", and create<Screen>(2) gives "style 2".
const DKClassRegistrar<FormScreen> registeredForm(
    "TestFormScreen",
    []() -> std::shared_ptr<Screen> {
        auto s = std::make_shared<FormScreen>();
        s->made = "plain";
        return s;
    },
    [](int style) -> std::shared_ptr<Screen> {
        auto s = std::make_shared<FormScreen>();
        s->made = "style " + std::to_string(style);
        return s;
    });
const DKClassRegistrar<SpecialFormScreen> registeredSpecial("TestSpecialFormScreen",
    []() -> std::shared_ptr<Screen> { return std::make_shared<SpecialFormScreen>(); });
// This factory returns shared_ptr<Grid>, so Grid is made only as create<Grid>(int, std::string).
const DKClassRegistrar<Grid> registeredGrid("TestGrid",
    [](int width, const std::string& type) { return std::make_shared<Grid>(width, type); });

}  // namespace

TEST(DKClassByName, ClassesRegisteredByThemselvesAreFoundAndMadeByName) {
    auto& registry = DKClassRegistry::shared();
    EXPECT_EQ(registry.classNamed("NoSuchController"), nullptr);

    const DKClass* form = registry.classNamed("TestFormScreen");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->name(), "TestFormScreen");
    EXPECT_EQ(form->create<Screen>()->made, "plain");
    EXPECT_EQ(form->create<Screen>(2)->made, "style 2");
    // No factory of that signature: nothing is made.
    EXPECT_EQ(form->create<Screen>(std::string("x")), nullptr);
    // The result type is part of the signature: the factory yields shared_ptr<Screen>, so asking
    // for FormScreen finds none.
    EXPECT_EQ(form->create<FormScreen>(), nullptr);
    EXPECT_FALSE((form->canCreate<Screen, double>()));

    const DKClass* grid = registry.classNamed("TestGrid");
    ASSERT_NE(grid, nullptr);
    auto made = grid->create<Grid>(320, std::string("L"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 320);
    EXPECT_EQ(made->type, "L");
}

TEST(DKClassByName, ExactClassTestsDoNotAcceptSubclasses) {
    const DKClass* form = DKClassRegistry::shared().classNamed("TestFormScreen");
    ASSERT_NE(form, nullptr);
    std::shared_ptr<Screen> plain = std::make_shared<Screen>();
    std::shared_ptr<Screen> edit = std::make_shared<FormScreen>();
    std::shared_ptr<Screen> special = std::make_shared<SpecialFormScreen>();
    // Only an object whose exact type is FormScreen passes; the subclass, the base and a null
    // pointer all fail.
    EXPECT_TRUE(form->isClassOf(edit));
    EXPECT_FALSE(form->isClassOf(special));
    EXPECT_FALSE(form->isClassOf(plain));
    EXPECT_FALSE(form->isClassOf(std::shared_ptr<Screen>()));
    EXPECT_TRUE(DKClassRegistry::shared().classNamed("TestSpecialFormScreen")->isClassOf(special));
}

TEST(DKClassByName, ALaterRegistrationWithAnotherTypeReplacesTheName) {
    auto& registry = DKClassRegistry::shared();
    {
        // Both registrars are destroyed at the end of this block, yet the name is still registered
        // afterwards, so only unregisterClass removes it.
        DKClassRegistrar<Screen> first("TestReplaced", []() -> std::shared_ptr<Screen> { return std::make_shared<Screen>(); });
        DKClassRegistrar<FormScreen> second("TestReplaced", [](int) -> std::shared_ptr<Screen> {
            return std::make_shared<FormScreen>();
        });
    }
    const DKClass* cls = registry.classNamed("TestReplaced");
    ASSERT_NE(cls, nullptr);
    // The second registration replaced the whole entry rather than merging with it, so the entry
    // now carries FormScreen's type.
    EXPECT_EQ(cls->type(), std::type_index(typeid(FormScreen)));
    EXPECT_EQ(cls->create<Screen>(), nullptr);  // the first class's factory went with it
    EXPECT_NE(cls->create<Screen>(1), nullptr);
    // Removes the name so that no entry from this test stays in the shared registry.
    registry.unregisterClass("TestReplaced");
    EXPECT_EQ(registry.classNamed("TestReplaced"), nullptr);
}

TEST(DKClassByName, AScreenMadeAsItsOwnTypeIsMadeAsAPlainViewControllerToo) {
    // Code below the screens knows no screen base class: it asks for a ui::ViewController with
    // the arguments of the screen's own factory.
    struct TableScreen : ui::ViewController {
        explicit TableScreen(int s) : style(s) {}
        int style;
    };
    // The factory returns shared_ptr<TableScreen>, yet create<ui::ViewController>(3) reaches it,
    // because the type derives from ui::ViewController.
    DKClassRegistrar<TableScreen> screen("TestTableScreen",
                                         [](int style) -> std::shared_ptr<TableScreen> { return std::make_shared<TableScreen>(style); });
    const DKClass* cls = DKClassRegistry::shared().classNamed("TestTableScreen");
    ASSERT_NE(cls, nullptr);
    auto made = cls->create<ui::ViewController>(3);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(cls->isClassOf(made));
    // The cast is sound because isClassOf has just confirmed the exact type.
    EXPECT_EQ(std::static_pointer_cast<TableScreen>(made)->style, 3);
    EXPECT_EQ(cls->create<ui::ViewController>(), nullptr);  // no factory without arguments
    // Anything else keeps only the factories it gave.
    EXPECT_FALSE((DKClassRegistry::shared().classNamed("TestGrid")->canCreate<ui::ViewController, int, std::string>()));
    DKClassRegistry::shared().unregisterClass("TestTableScreen");
}

TEST_F(SettingsTest, TheSettingsStoreLooksClassesUpInTheRegistry) {
    auto& settings = launch();
    // The settings store hands back the registry's own DKClass pointer, and null for an unknown
    // name.
    EXPECT_EQ(settings.class_("TestGrid"), DKClassRegistry::shared().classNamed("TestGrid"));
    EXPECT_EQ(settings.class_("Nothing"), nullptr);
}
