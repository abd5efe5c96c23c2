/*
 * Implements the two modal windows. In the name window, Ok is enabled only while the line edit
 * holds text. The column chooser copies the grid's customizable columns into a check list and
 * writes the checks back only after Ok. Ask and Execute each build a window on the stack, run it
 * with exec and read the result before the window is destroyed.
 */
#include "views/layouts/LayoutDialogs.h"

#include "views/framework/QtText.h"
#include "views/layouts/ColumnLayoutGrid.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qel {

TFrmColumnLayoutName::TFrmColumnLayoutName(QWidget* parent, const QString& title, const QString& proposal)
    : QDialog(parent), m_name(new QLineEdit(proposal, this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("FrmColumnLayoutName"));
    setWindowTitle(title);
    auto* label = new QLabel(QStringLiteral("Name:"), this);
    label->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("EditLayoutName"));
    // The proposal is selected, so typing replaces it at once.
    m_name->selectAll();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, &TFrmColumnLayoutName::updateOk);
    // Called once directly because textChanged does not fire for the constructor's initial text;
    // an empty proposal therefore starts with Ok disabled.
    updateOk();
}

QString TFrmColumnLayoutName::GetName() const {
    return m_name->text();
}

void TFrmColumnLayoutName::updateOk() {
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_name->text().isEmpty());
}

std::optional<std::string> TFrmColumnLayoutName::Ask(QWidget* parent, const std::string& title,
                                                     const std::string& proposal) {
    TFrmColumnLayoutName window(parent, toQString(title), toQString(proposal));
    // Empty text gives nullopt just as Cancel does, so callers never receive an empty name.
    if (window.exec() != QDialog::Accepted || window.GetName().isEmpty())
        return std::nullopt;
    return window.GetName().toStdString();
}

TFrmColumnChooser::TFrmColumnChooser(IColumnLayoutGrid& grid, QWidget* parent)
    : QDialog(parent), m_grid(grid), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("FrmColumnChooser"));
    setWindowTitle(QStringLiteral("Columns"));
    m_list->setObjectName(QStringLiteral("ColumnList"));
    for (int position = 0; position < grid.GetColumnCount(); ++position) {
        const int column = grid.GetColumnAt(position);
        if (column < 0 || !grid.IsCustomizable(column))
            continue;
        auto* item = new QListWidgetItem(grid.GetColumnCaption(column), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(grid.IsVisible(column) ? Qt::Checked : Qt::Unchecked);
        // The item stores the logical index because the list rows follow display order, and
        // ApplyChecks needs the column itself.
        item->setData(Qt::UserRole, column);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFrmColumnChooser::ApplyChecks() {
    // The whole pass runs in one repaint bracket. Every listed column is set, whether its check
    // changed or not.
    m_grid.SuspendRepaint();
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        m_grid.SetVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    }
    m_grid.ResumeRepaint();
}

bool TFrmColumnChooser::Execute(IColumnLayoutGrid& grid, QWidget* parent) {
    TFrmColumnChooser window(grid, parent);
    // After Cancel the grid is left untouched.
    if (window.exec() != QDialog::Accepted)
        return false;
    window.ApplyChecks();
    return true;
}

} // namespace qel
