#pragma once

// One running copy per program file. The first copy of a program file registers itself; a later
// copy of the same file asks the running one to restore and raise its window, then ends. Copies
// started from other folders do not see each other, and a copy that crashed never blocks a later
// start.

#include <QString>
#include <functional>
#include <memory>

namespace qel {

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // The single-instance check of a starting copy: true when another copy of the same program file
    // runs (it has been asked to come forward and this copy must end), false when this copy is now
    // the registered one and goes on.
    virtual bool RestoreIfRunning() = 0;
    // Called on the GUI thread when a later copy asks this one to come forward.
    virtual void SetRestoreHandler(std::function<void()> handler) = 0;
};

// The check for the program file at programPath (the running executable in production).
std::unique_ptr<ISingleInstance> CreateSingleInstance(const QString& programPath);

// The name under which the copy of programPath registers: the same for every start of the same
// file by the same user, different for another file.
QString SingleInstanceKey(const QString& programPath);

} // namespace qel
