/*
 * Edits an array filter data object as a list of checkable rows, one per item, each with a picture
 * and a caption, plus an optional Yes/No choice for empty fields. LoadFromData appends one row per
 * item in order and SaveToData writes the marks back by position, so row i stands for item i. Any
 * mark change, Check All or Uncheck All marks the form modified.
 */
#include "views/filterbar/EditFilterCheckList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qel {

TFrmEditFilterCheckList::TFrmEditFilterCheckList(QWidget* parent)
    : TFrmBaseEdit(parent, "TFrmEditFilterCheckList", tr("Filter"), EMode::Edit),
      m_list(new QTreeWidget(ContentArea())), m_emptyPanel(new QWidget(ContentArea())),
      m_yes(new QRadioButton(tr("Yes"), m_emptyPanel)), m_no(new QRadioButton(tr("No"), m_emptyPanel)) {
    auto* layout = new QVBoxLayout(ContentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(ContentArea());
    QAction* uncheck = tools->addAction(tr("Uncheck All"), this, [this] { setAll(false); });
    QAction* check = tools->addAction(tr("Check All"), this, [this] { setAll(true); });
    uncheck->setObjectName(QStringLiteral("ActionUncheckAll"));
    check->setObjectName(QStringLiteral("ActionCheckAll"));
    layout->addWidget(tools);

    m_list->setObjectName(QStringLiteral("CheckList"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    // Column 0 holds only the check mark, so it is kept narrow; column 1 holds the picture and
    // caption and takes the remaining width.
    m_list->setColumnWidth(0, 24);
    layout->addWidget(m_list, 1);
    // A click on a mark is an edit of the form.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { SetModified(true); });

    m_emptyPanel->setObjectName(QStringLiteral("PanelShowEmpty"));
    m_yes->setObjectName(QStringLiteral("RadioYes"));
    m_no->setObjectName(QStringLiteral("RadioNo"));
    // Yes and No share m_emptyPanel as parent, so they are exclusive, and hiding the panel hides
    // them together with their label.
    auto* emptyLayout = new QHBoxLayout(m_emptyPanel);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(new QLabel(tr("Show empty field:"), m_emptyPanel));
    emptyLayout->addWidget(m_yes);
    emptyLayout->addWidget(m_no);
    emptyLayout->addStretch(1);
    layout->addWidget(m_emptyPanel);
    resize(DesignSize());
}

TTMArrayFilterDataObject* TFrmEditFilterCheckList::object() const {
    return dynamic_cast<TTMArrayFilterDataObject*>(GetDataObject());
}

// Each setCheckState also emits itemChanged. The explicit SetModified covers an empty list, where
// no item sends a signal.
void TFrmEditFilterCheckList::setAll(bool checked) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    SetModified(true);
}

void TFrmEditFilterCheckList::ClearControls() {
    // Yes is the default, and the panel stays hidden until a loaded row offers the option.
    m_list->clear();
    m_yes->setChecked(true);
    m_emptyPanel->setVisible(false);
}

void TFrmEditFilterCheckList::LoadFromData() {
    const TTMArrayFilterDataObject* values = object();
    if (!values)
        return;
    for (const TTMArrayFilterDataObjectItem& entry : values->Items()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.Checked ? Qt::Checked : Qt::Unchecked);
        item->setIcon(1, values->GetImage(entry.ImageIndex));
        item->setText(1, QString::fromStdString(entry.Caption));
    }
    // An empty list has no first row, so the current item is set only when rows exist.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_emptyPanel->setVisible(values->GetShowEmptyOption());
    (values->GetHideEmpty() == 1 ? m_no : m_yes)->setChecked(true);
}

void TFrmEditFilterCheckList::SaveToData() {
    TTMArrayFilterDataObject* values = object();
    if (!values)
        return;
    values->SetHideEmpty(m_no->isChecked() ? 1 : 0);
    auto& items = values->Items();
    // Marks are matched to items by position, and the loop stops at the shorter of the two. For
    // example, 4 rows and 5 items leave the fifth item's Checked as it was.
    for (int i = 0; i < m_list->topLevelItemCount() && i < static_cast<int>(items.size()); ++i)
        items[static_cast<std::size_t>(i)].Checked = m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
}

} // namespace qel
