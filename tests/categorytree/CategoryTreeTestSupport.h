#pragma once

// What the category tree suites share: the application object, a small open database on a fixed
// clock, a dialog runner that fills in the category dialog, and a log of the model tester's
// complaints.

#include "database/TMFacade.h"
#include "storage/ByteStream.h"
#include "support/GuiApplication.h"
#include "support/ModelTesterLog.h"
#include "support/TestSupport.h"
#include "views/categorytree/CategoryDialog.h"

#include <functional>
#include <string>
#include <vector>

namespace qel::test {

// Answers the category dialog: fill (when set) edits the controls and presses a button, as the
// user would; without it the dialog is cancelled. Records each dialog's caption.
class ScriptedCategoryDialogs final : public ITMCategoryDialogRunner {
public:
    bool Run(TFrmCategory& dialog) override;
    // Types the name (and chooses the picture) and presses "Ok".
    void accept(const std::string& name, int image = -1);

    std::function<void(TFrmCategory&)> fill;
    std::vector<std::string> captions;
};

// An open database (in memory) at 15 May 2024 12:00 with the categories "Work" (with "Reports" below
// it) and "Home".
class CategoryDatabase {
public:
    CategoryDatabase();

    // A task in the category, announced inside the facade's update bracket.
    ITMTask& addTask(const std::string& name, ITMCategory* category, bool done = false);
    // A category appended under the parent, named and announced.
    ITMCategory& addCategory(ITMCategory& parent, const std::string& name);
    // The bytes the facade wrote on its last save.
    std::vector<std::uint8_t> saved() const;
    // Loads the bytes into the facade, as opening the file again would.
    void reload(std::vector<std::uint8_t> bytes);
    ITMCategory& root() { return facade.GetCategoryManager()->GetRoot(); }
    // The tree as text: "Work(Reports) Home".
    std::string tree();

    ScopedClock clock;
    ScopedFormatSettings formats;
    ScriptedPrompt prompt;
    TTMFacade facade;
    ITMCategory* work = nullptr;
    ITMCategory* reports = nullptr;
    ITMCategory* home = nullptr;
};

} // namespace qel::test
