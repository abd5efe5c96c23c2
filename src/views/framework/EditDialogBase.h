#pragma once

// The base of the modal edit dialogs: a content area, "Ok" and "Cancel", bound to a plain data
// object that the caller copies from a domain object and, only after "Ok", back to it. The same
// dialog can be shown inside a drop-down edit instead of as a window.

#include "views/framework/DialogBase.h"
#include "views/framework/TMBasePopupEditCtrl.h"
#include "views/framework/TMDataObject.h"
#include "views/framework/TMPopupEdit.h"

#include <QPointer>

class QPushButton;

namespace qel {

class TFrmBaseEdit : public TFrmBase, public ITMPopupEditForm {
    Q_OBJECT
public:
    enum class EMode { New, Edit };

    // Derived dialogs build their controls in ContentArea(), then bind their data object with
    // SetDataObject (the binding calls the overridable steps, so it cannot run in this constructor).
    TFrmBaseEdit(QWidget* parent, std::string className, const QString& designCaption, EMode mode);
    ~TFrmBaseEdit() override;

    QWidget* ContentArea() const { return m_content; }
    EMode GetMode() const { return m_mode; }
    const QString& GetDesignCaption() const { return m_designCaption; }

    // Binds the data object: clears the controls, loads them from the object in edit mode, sets the
    // caption and clears the modified flag.
    void SetDataObject(TTMDataObject* dataObject);
    TTMDataObject* GetDataObject() const { return m_dataObject; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);
    bool IsAccepted() const override { return m_accepted; }

    // "Ok": validates; on success stores the controls into the data object, sets accepted and
    // closes (or closes the hosting drop-down). Otherwise shows the message and stays.
    void Ok() override;
    // "Cancel": clears accepted and closes (or closes the hosting drop-down).
    void Cancel() override;

    QPushButton* GetOkButton() const { return m_okButton; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }

    // ITMPopupEditForm
    QWidget* GetPopupWidget() override { return this; }
    void BindPopup(TTMPopupEdit* edit, ITMDataObjectToString* dataObject) override;
    void UnbindPopup() override;
    std::string GetSettingsFileName() const override { return GetPlacementFileName(); }
    TTMPopupEdit* GetDropDownHost() const { return m_host; }

protected:
    // The overridable steps, in this order.
    virtual void ValidateInput(bool& ok, QString& message, bool focusOnError);
    virtual void ClearControls();
    virtual void LoadFromData();
    virtual void SaveToData();
    virtual QString GetDialogCaption() const;
    virtual void CanAcceptOnEnter(bool& allow);
    virtual void CanCancelOnEsc(bool& allow);

    // Shows a validation message (an information box). The command module routes it through its
    // prompt; by default a message box.
    virtual void ShowMessage(const QString& message);

    void keyPressEvent(QKeyEvent* event) override;

private:
    // Every editing control of the content area sets the modified flag when the user changes it.
    void watchControls();
    void closeWith(bool accepted);

    QWidget* m_content;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QString m_designCaption;
    EMode m_mode;
    TTMDataObject* m_dataObject = nullptr;
    QPointer<TTMPopupEdit> m_host;
    bool m_modified = false;
    bool m_accepted = false;
    bool m_watching = false;
    bool m_binding = false;
};

} // namespace qel
