#pragma once

// The pop-up of a date row of the filter bar: "None", "Relative" (one of the twelve periods), "Date"
// (an operator and a date) or "Range" (two dates), and "Show task without date" when the row offers
// it. Each editor is enabled only while its choice is checked.

#include "views/filterbar/FilterDataObjects.h"
#include "views/framework/EditDialogBase.h"

#include <QSize>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;

namespace qel {

class TFrmEditDateFilter final : public TFrmBaseEdit {
    Q_OBJECT
public:
    explicit TFrmEditDateFilter(QWidget* parent = nullptr);

    // The size the pop-up has until the user resizes it for a row.
    static QSize DesignSize() { return {340, 190}; }

protected:
    void ClearControls() override;
    void LoadFromData() override;
    void SaveToData() override;

private:
    TTMDateFilterDataObject* object() const;
    // Enables the editors of the checked choice only.
    void enableEditors();

    QRadioButton* m_none;
    QRadioButton* m_relative;
    QRadioButton* m_date;
    QRadioButton* m_range;
    QComboBox* m_period;
    QComboBox* m_operator;
    QDateEdit* m_value;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_showEmpty;
};

} // namespace qel
