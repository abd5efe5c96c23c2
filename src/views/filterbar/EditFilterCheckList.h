#pragma once

// The pop-up of a check-list row of the filter bar: a two-column check list (mark, picture and
// caption), "Uncheck All" and "Check All", and - when the row offers it - "Show empty field:" with
// "Yes" and "No". Ok is enabled once the user changed something; Enter is Ok, Esc Cancel.

#include "views/filterbar/FilterDataObjects.h"
#include "views/framework/EditDialogBase.h"

#include <QSize>

class QRadioButton;
class QTreeWidget;
class QWidget;

namespace qel {

class TFrmEditFilterCheckList final : public TFrmBaseEdit {
    Q_OBJECT
public:
    explicit TFrmEditFilterCheckList(QWidget* parent = nullptr);

    // The size the pop-up has until the user resizes it for a row.
    static QSize DesignSize() { return {220, 240}; }

    QTreeWidget* GetList() const { return m_list; }

protected:
    void ClearControls() override;
    void LoadFromData() override;
    void SaveToData() override;

private:
    TTMArrayFilterDataObject* object() const;
    void setAll(bool checked);

    QTreeWidget* m_list;
    QWidget* m_emptyPanel;
    QRadioButton* m_yes;
    QRadioButton* m_no;
};

} // namespace qel
