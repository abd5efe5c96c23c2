/*
 * Builds the filter bar: a preset combo above a two-column grid whose rows come from
 * kFilterBarRows, each row with a caption and an editor widget. The row's tag, kept in the
 * caption's user role, chooses the editor: a completion combo for tag 0, a line edit for tag 4,
 * and for every other tag a pop-up edit stored in m_popups by tag. The lookup methods find rows by
 * tag or by displayed caption. SetRowFiltered marks a row by making its caption bold, and
 * IsRowFiltered reads that back.
 */
#include "views/filterbar/FilterBar.h"

#include "views/framework/TMPopupEdit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qel {

TFilterBar::TFilterBar(QWidget* parent)
    : QWidget(parent), m_grid(new QTreeWidget(this)), m_presets(new QComboBox(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_presets->setObjectName(QStringLiteral("FilterPresetCombo"));
    // Without a selected preset the box shows "Custom".
    m_presets->setPlaceholderText(tr("Custom"));
    layout->addWidget(m_presets);
    // Stretch 1 gives the grid all the extra height, while the preset combo keeps its natural
    // height.
    layout->addWidget(m_grid, 1);

    m_grid->setObjectName(QStringLiteral("FilterGrid"));
    m_grid->setColumnCount(2);
    m_grid->setHeaderHidden(true);
    m_grid->setRootIsDecorated(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->header()->setStretchLastSection(true);
    // The caption column stays at kFilterBarCaptionWidth while the editor column stretches with
    // the panel.
    m_grid->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grid->setColumnWidth(0, kFilterBarCaptionWidth);

    for (const TFilterBarRow& row : kFilterBarRows) {
        auto* item = new QTreeWidgetItem(m_grid);
        item->setText(0, tr(row.Caption));
        item->setData(0, Qt::UserRole, row.Tag);
        item->setSizeHint(0, QSize(kFilterBarCaptionWidth, kFilterBarRowHeight));
        // Rows are only enabled, not selectable or editable: input goes through each row's editor
        // widget.
        item->setFlags(Qt::ItemIsEnabled);
        QWidget* editor = nullptr;
        if (row.Tag == 0) {
            m_completion = new QComboBox;
            m_completion->setObjectName(QStringLiteral("EditCompletion"));
            // The entries carry data 0, 1 and 2; the first shows only the standard reset icon and
            // no text.
            m_completion->addItem(style()->standardIcon(QStyle::SP_DialogResetButton), QString(), 0);
            m_completion->addItem(tr("Completed"), 1);
            m_completion->addItem(tr("Uncompleted"), 2);
            editor = m_completion;
        } else if (row.Tag == 4) {
            m_taskName = new QLineEdit;
            m_taskName->setObjectName(QStringLiteral("EditTaskName"));
            m_taskName->setPlaceholderText(tr("Press 'Enter' for apply"));
            m_taskName->setToolTip(tr("Press 'Enter' for apply"));
            editor = m_taskName;
        } else {
            auto* popup = new TTMPopupEdit;
            // Named by tag; for example, tag 5 gives EditFilter5.
            popup->setObjectName(QStringLiteral("EditFilter%1").arg(row.Tag));
            // The button opens an editor form rather than a list.
            if (auto* button = popup->findChild<QToolButton*>()) {
                button->setArrowType(Qt::NoArrow);
                button->setText(QStringLiteral("..."));
            }
            // Only tags other than 0 and 4 fill m_popups, so those two slots stay nullptr.
            m_popups[static_cast<std::size_t>(row.Tag)] = popup;
            editor = popup;
        }
        editor->setMaximumHeight(kFilterBarRowHeight);
        // The editors were created without a parent; setItemWidget places each one in column 1 of
        // its row, and the grid takes ownership.
        m_grid->setItemWidget(item, 1, editor);
    }
}

// A linear scan: the first row with the tag wins, and nullptr is returned when none matches.
QTreeWidgetItem* TFilterBar::FindRow(int tag) const {
    for (int i = 0; i < m_grid->topLevelItemCount(); ++i)
        if (m_grid->topLevelItem(i)->data(0, Qt::UserRole).toInt() == tag)
            return m_grid->topLevelItem(i);
    return nullptr;
}

// Compares the displayed text, which is the translated caption, so callers must pass the
// translated form of the caption.
QTreeWidgetItem* TFilterBar::FindRow(const QString& caption) const {
    for (int i = 0; i < m_grid->topLevelItemCount(); ++i)
        if (m_grid->topLevelItem(i)->text(0) == caption)
            return m_grid->topLevelItem(i);
    return nullptr;
}

int TFilterBar::RowTag(const QTreeWidgetItem& row) const {
    return row.data(0, Qt::UserRole).toInt();
}

TTMPopupEdit* TFilterBar::GetPopupEdit(int tag) const {
    // Tags out of range return nullptr; within range, tags 0 and 4 also give nullptr because their
    // slots were never filled.
    return tag >= 0 && tag < static_cast<int>(m_popups.size()) ? m_popups[static_cast<std::size_t>(tag)]
                                                               : nullptr;
}

void TFilterBar::SetRowFiltered(int tag, bool filtered) {
    QTreeWidgetItem* row = FindRow(tag);
    if (!row)
        return;
    // The font is rebuilt from the grid's font each time, so passing false returns the caption to
    // the grid's normal font. Only the caption column changes, and an unknown tag is ignored.
    QFont font = m_grid->font();
    font.setBold(filtered);
    row->setFont(0, font);
}

bool TFilterBar::IsRowFiltered(int tag) const {
    const QTreeWidgetItem* row = FindRow(tag);
    // The bold flag is the only record of this state, and a missing row counts as not filtered.
    return row && row->font(0).bold();
}

} // namespace qel
