#pragma once

// The small windows of the column layouts: the name window of "Save Current Column Layout..." (the
// proposal as title and text, the label "Name:", Ok only with a name) and the column chooser of
// "Columns..." (a check list of the grid's columns that the user may show and hide).

#include <QDialog>
#include <optional>
#include <string>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

namespace qel {

class IColumnLayoutGrid;

class TFrmColumnLayoutName final : public QDialog {
    Q_OBJECT
public:
    TFrmColumnLayoutName(QWidget* parent, const QString& title, const QString& proposal);

    QString GetName() const;
    // Shows the window modally; the name after Ok, nullopt after Cancel.
    static std::optional<std::string> Ask(QWidget* parent, const std::string& title,
                                          const std::string& proposal);

private:
    void updateOk();

    QLineEdit* m_name;
    QDialogButtonBox* m_buttons;
};

class TFrmColumnChooser final : public QDialog {
    Q_OBJECT
public:
    // One check entry per column the user may show and hide, in display order, checked when shown.
    TFrmColumnChooser(IColumnLayoutGrid& grid, QWidget* parent = nullptr);

    QListWidget& GetList() const { return *m_list; }
    // Shows or hides the columns as checked (each change counts as the user's).
    void ApplyChecks();
    // Shows the window modally; Ok applies the checks. Returns whether Ok was chosen.
    static bool Execute(IColumnLayoutGrid& grid, QWidget* parent = nullptr);

private:
    IColumnLayoutGrid& m_grid;
    QListWidget* m_list;
};

} // namespace qel
