#pragma once

// The plain data objects that edit dialogs work on (a record of texts copied from a domain object
// and back by the caller), and the task selection of the task view as the commands see it.

#include "model/TMInterface.h"

namespace qel {

class TTMDataObject {
public:
    virtual ~TTMDataObject() = default;
};

// The focused task and the selected tasks of the task grid, in grid order.
class ITMTaskSelection {
public:
    virtual ~ITMTaskSelection() = default;
    // The task of the focused row; nullptr on a group row or in an empty grid.
    virtual ITMTask* GetFocusedTask() const = 0;
    virtual TTaskRefList GetSelectedTasks() const = 0;
};

} // namespace qel
