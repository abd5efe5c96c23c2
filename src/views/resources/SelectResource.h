#pragma once

// The small pick list of resources that the task dialog drops down beside its e-mail field: a check
// column and the read-only columns "Name", "EMail" and "Job Tiltle", over a check table whose
// check states belong to the caller's table-check controller.

#include "views/framework/TableCheck.h"

#include <QFrame>

class QTableView;

namespace qel {

class ITMResourceManager;

class TFrmSelectResource final : public QFrame {
    Q_OBJECT
public:
    // A pop-up window (it closes when the user clicks elsewhere) showing the controller's table.
    explicit TFrmSelectResource(TTableCheckController& controller, QWidget* parent = nullptr);

    QTableView& GetGrid() const { return *m_grid; }

    // One row per resource: unchecked, name, e-mail address, job title.
    static void FillRows(TTableCheckData& data, const ITMResourceManager& resources);
    // Opens below the widget, with the columns fitted to their contents.
    void PopUpBelow(const QWidget& anchor);

private:
    TTableCheckController& m_controller;
    QTableView* m_grid;
};

} // namespace qel
