/*
 * Keeps one QApplication in a function-local slot: guiApplication fills it on first call, and a
 * GoogleTest global environment deletes it after the last test and empties the slot.
 */
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

namespace qel::test {

namespace {

QApplication*& applicationSlot() {
    static QApplication* application = nullptr;
    return application;
}

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override {
        delete applicationSlot();
        // Emptied so a later guiApplication call builds a new object instead of returning a
        // deleted one.
        applicationSlot() = nullptr;
    }
};

[[maybe_unused]] const ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

QApplication& guiApplication() {
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "qeltasks-test";
    static char* argv[] = {name, nullptr};
    if (!applicationSlot())
        applicationSlot() = new QApplication(argc, argv);
    return *applicationSlot();
}

} // namespace qel::test
