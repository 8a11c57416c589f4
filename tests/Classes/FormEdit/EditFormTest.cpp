/*
 * Checks that the edit and custom form controllers can be built with style 0 and that each reports
 * its own class name.
 */
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Screens/CustomFormController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "testing/ClientScreenTest.h"

namespace {

TEST(EditFormSmoke, Builds) {
    auto form = EditFormController::initWithStyle(0);
    EXPECT_EQ(form->className(), "EditFormController");
    auto custom = CustomFormController::initWithStyle(0);
    EXPECT_EQ(custom->className(), "CustomFormController");
}

}  // namespace
