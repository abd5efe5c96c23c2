/*
 * Builds a pop-up pick list over a table view whose model and check states belong to the caller's
 * table-check controller. FillRows writes one unchecked line per resource into the check data, and
 * PopUpBelow reloads the data source, fits the text columns, sizes the frame to at most eight rows
 * and shows it under the anchor. The check column keeps a fixed width while the last column
 * stretches.
 */
#include "views/resources/SelectResource.h"

#include "model/TMResource.h"
#include "views/framework/TMPopupEdit.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace qel {

namespace {

constexpr int kCheckColumnWidth = 15;

} // namespace

TFrmSelectResource::TFrmSelectResource(TTableCheckController& controller, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_controller(controller), m_grid(new QTableView(this)) {
    setFrameShape(QFrame::StyledPanel);
    m_grid->setObjectName(QStringLiteral("ResourcePickList"));
    m_controller.GetDataSource().SetHeaders({QString(), tr("Name"), tr("EMail"), tr("Job Tiltle")});
    // The column count 4 matches the four headers set just above; the first, empty header is the
    // check column.
    m_controller.SetGridView(m_grid, 4);
    // Only the check marks change; the texts are the resources' own.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(false);
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    // The check column keeps a fixed width of 15 + 8 = 23 pixels, and no section can shrink below
    // 15.
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grid->horizontalHeader()->setMinimumSectionSize(kCheckColumnWidth);
    m_grid->setColumnWidth(0, kCheckColumnWidth + 8);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_grid);
}

void TFrmSelectResource::FillRows(TTableCheckData& data, const ITMResourceManager& resources) {
    // Cleared first, so filling again replaces the lines instead of appending a second copy of
    // each resource.
    data.Clear();
    for (int i = 0; i < resources.GetCount(); ++i) {
        const ITMResource& resource = resources.GetResource(i);
        // The leading "false" is the check cell, so every resource starts unchecked.
        data.AddLine(TTableCheckData::JoinCells(
            {"false", resource.GetName(), resource.GetEMail(), resource.GetJobTitle()}));
    }
}

void TFrmSelectResource::PopUpBelow(const QWidget& anchor) {
    m_controller.GetDataSource().Reload();
    // Column 0 is fixed, so only the three text columns are fitted.
    for (int column = 1; column < 4; ++column)
        m_grid->resizeColumnToContents(column);
    // Caps the visible rows at eight; e.g. 20 resources, a 25-pixel header and 30-pixel rows give
    // 25 + 8 × 30 + 6 = 271, while width and height never drop below 360 and 60.
    const int rows = std::min(m_controller.GetDataSource().rowCount(), 8);
    const int height =
        m_grid->horizontalHeader()->height() + rows * m_grid->verticalHeader()->defaultSectionSize() + 6;
    resize(std::max(anchor.width(), 360), std::max(height, 60));
    // The frame is a top-level pop-up, so its position is in screen coordinates, taken from the
    // anchor's bottom-left corner.
    move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    show();
    m_grid->setFocus(Qt::PopupFocusReason);
}

} // namespace qel
