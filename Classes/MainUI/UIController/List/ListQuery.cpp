#include "Classes/MainUI/UIController/List/ListQuery.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"

std::shared_ptr<ui::ViewController> makeListQueryScreen(const base::Value& layout, const base::Value& filter) {
    const DKClass* cls = DKUserDefaults::instance().class_("QueryController");
    if (!cls) return nullptr;
    std::shared_ptr<ui::ViewController> screen = cls->create<DKViewController>(0);
    if (!screen) screen = cls->create<ui::ViewController>();
    auto* query = dynamic_cast<DKQueryScreen*>(screen.get());
    if (!query) return nullptr;
    query->setListLayout(layout);
    query->setQueryFilter(filter);
    query->setQueryFirst(false);
    return screen;
}
