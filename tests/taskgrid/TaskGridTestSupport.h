#pragma once

// What the task grid suites share: the application object, the task list database, and a log of
// the model tester's complaints.

#include "support/GuiApplication.h"
#include "support/ModelTesterLog.h"
#include "support/TaskListDatabase.h"

namespace qel::test {

// The database of the grid tests; the application object that widgets need comes first.
class GridDatabase : public TaskListDatabase {
public:
    GridDatabase() { guiApplication(); }
};

} // namespace qel::test
