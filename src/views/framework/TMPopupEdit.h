#pragma once

// A drop-down edit: a read-only text with a button that opens a panel (any widget, often an edit
// form) below it. Its properties object carries the events a controller hooks: the panel is about
// to open (init-popup), it closed (close-up), may it close (close-query).

#include <QPointer>
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;
class QToolButton;

namespace qel {

class TTMPopupEdit;

class TTMPopupEditProperties {
public:
    std::function<void(TTMPopupEdit& edit)> OnInitPopup;
    std::function<void(TTMPopupEdit& edit)> OnCloseUp;
    // Asked before the panel closes by the edit's own request; clearing allow keeps it open.
    std::function<void(TTMPopupEdit& edit, bool& allow)> OnCloseQuery;
    // The panel shown when the edit drops down; not owned.
    QPointer<QWidget> PopupControl;
};

class TTMPopupEdit : public QWidget {
    Q_OBJECT
public:
    explicit TTMPopupEdit(QWidget* parent = nullptr);
    ~TTMPopupEdit() override;

    TTMPopupEditProperties& Properties() { return m_properties; }

    QString Text() const;
    void SetText(const QString& text);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Writes the edit's value as the user's edit would: the read-only flag is lifted for the moment
    // of writing, and valueChanged is emitted.
    void PostEditValue(const QString& text);

    // Opens the panel: init-popup first (it may size the panel), then the panel below the edit.
    void DropDown();
    // Closes the panel (close-query may refuse when askFirst), then close-up.
    void CloseUp(bool askFirst = false);
    bool IsDroppedDown() const { return m_droppedDown; }

signals:
    void valueChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the panel back to its former parent and runs close-up once.
    void finishCloseUp();

    TTMPopupEditProperties m_properties;
    QLineEdit* m_text;
    QToolButton* m_button;
    QFrame* m_frame; // the pop-up window that hosts the panel while it is shown
    QPointer<QWidget> m_shownControl;
    QPointer<QWidget> m_controlParent;
    bool m_readOnly = true;
    bool m_droppedDown = false;
};

} // namespace qel
