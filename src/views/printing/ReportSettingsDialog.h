#pragma once

// The grid report's own settings as the user changes them from the print preview: the title printed
// on the first page, whether the report takes the grid's on-screen colours or the plain "Print"
// style sheet, and the page orientation. Enter accepts, Esc cancels.

#include "views/printing/PrintSettings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qel {

class TFrmReportSettings final : public QDialog {
    Q_OBJECT
public:
    TFrmReportSettings(const TGridReportSettings& settings, QWidget* parent = nullptr);
    // The settings with the dialog's values.
    TGridReportSettings Settings() const;

    // Runs the dialog; the changed settings, or nothing when cancelled.
    static std::optional<TGridReportSettings> Ask(const TGridReportSettings& settings, QWidget* parent);
    // Tests answer in place of the dialog; an empty hook restores it.
    using THook = std::function<std::optional<TGridReportSettings>(const TGridReportSettings&)>;
    static void SetHook(THook hook);

private:
    TGridReportSettings m_settings;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_onScreenStyles = nullptr;
    QComboBox* m_orientation = nullptr;
};

} // namespace qel
