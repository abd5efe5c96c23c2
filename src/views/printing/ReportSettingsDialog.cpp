/*
 * Shows the grid report's title, style choice and orientation in a small dialog and reads them
 * back onto a copy of the settings it was given, so paper size and margins pass through unchanged.
 * Ask runs the dialog modally or, when a test hook is set, returns the hook's answer without
 * creating any dialog.
 */
#include "views/printing/ReportSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qel {

namespace {

TFrmReportSettings::THook& hook() {
    // One hook shared by every Ask call, empty until SetHook is called.
    static TFrmReportSettings::THook instance;
    return instance;
}

} // namespace

TFrmReportSettings::TFrmReportSettings(const TGridReportSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("FrmReportSettings"));
    setWindowTitle(tr("Report Settings"));
    m_title = new QLineEdit(settings.TitleText, this);
    m_title->setObjectName(QStringLiteral("EditTitle"));
    // Shown only while the field is empty, the case in which the view's caption prints.
    m_title->setPlaceholderText(tr("The view's caption"));
    m_onScreenStyles = new QCheckBox(tr("Use the grid's on-screen styles"), this);
    m_onScreenStyles->setObjectName(QStringLiteral("CheckOnScreenStyles"));
    m_onScreenStyles->setChecked(settings.OnScreenStyles);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("ComboOrientation"));
    m_orientation->addItems({tr("Portrait"), tr("Landscape")});
    // Index 0 is portrait and 1 landscape; Settings() reads it back with the same mapping.
    m_orientation->setCurrentIndex(settings.Orientation == QPageLayout::Landscape ? 1 : 0);

    auto* form = new QFormLayout;
    form->addRow(tr("&Title:"), m_title);
    // An empty label keeps the check box in the field column, lined up with the other rows.
    form->addRow(QString(), m_onScreenStyles);
    form->addRow(tr("&Orientation:"), m_orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TGridReportSettings TFrmReportSettings::Settings() const {
    // Starts from the settings given to the constructor, so paper and margins come back as they
    // went in.
    TGridReportSettings settings = m_settings;
    // Trimmed, so a title of spaces only counts as empty and prints the view's caption.
    settings.TitleText = m_title->text().trimmed();
    settings.OnScreenStyles = m_onScreenStyles->isChecked();
    settings.Orientation =
        m_orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    return settings;
}

std::optional<TGridReportSettings> TFrmReportSettings::Ask(const TGridReportSettings& settings,
                                                           QWidget* parent) {
    // The hook's answer is returned as it is, cancel (nullopt) included.
    if (hook())
        return hook()(settings);
    TFrmReportSettings dialog(settings, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Settings();
}

void TFrmReportSettings::SetHook(THook hook) {
    // Qualified because the parameter named hook hides the accessor of the same name.
    qel::hook() = std::move(hook);
}

} // namespace qel
