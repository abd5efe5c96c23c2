/*
 * Builds a drop-down edit from a line edit, an arrow button and a Qt::Popup frame that borrows the
 * controller's panel widget while it is open. DropDown runs init-popup, moves the panel into the
 * frame, sizes and places the frame next to the edit, and shows it. CloseUp may ask close-query,
 * but it only hides the frame. The frame's hide event, caught by the event filter, is the one
 * place the close-up finishes, whether the frame closes through the button, through CloseUp or
 * through Qt's own pop-up dismissal. m_droppedDown keeps each step from running twice.
 */
#include "views/framework/TMPopupEdit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel {

TTMPopupEdit::TTMPopupEdit(QWidget* parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_frame(new QFrame(this, Qt::Popup)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text);
    layout->addWidget(m_button);
    m_text->setReadOnly(true);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    // The user may resize the panel; its controller remembers the size.
    frameLayout->addWidget(new QSizeGrip(m_frame), 0, Qt::AlignBottom | Qt::AlignRight);
    // Without this filter, a pop-up dismissed by Qt would leave m_droppedDown set and the panel
    // still inside the frame.
    m_frame->installEventFilter(this);
    setFocusProxy(m_text);
    // Closing with the button passes askFirst, so close-query can keep the panel open.
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_droppedDown)
            CloseUp(true);
        else
            DropDown();
    });
    // textEdited fires only for the user's typing, not for SetText, which is why PostEditValue
    // emits valueChanged itself.
    connect(m_text, &QLineEdit::textEdited, this, &TTMPopupEdit::valueChanged);
}

// The frame is a child of this widget and is destroyed after this body runs, taking the panel with
// it unless the panel is handed back first. m_shownControl is a QPointer, so it is null if the
// panel is already gone.
TTMPopupEdit::~TTMPopupEdit() {
    // The panel belongs to someone else: give it back before the pop-up frame goes.
    if (m_shownControl) {
        m_shownControl->hide();
        m_shownControl->setParent(m_controlParent);
    }
}

QString TTMPopupEdit::Text() const {
    return m_text->text();
}

void TTMPopupEdit::SetText(const QString& text) {
    m_text->setText(text);
}

void TTMPopupEdit::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_text->setReadOnly(readOnly);
}

void TTMPopupEdit::PostEditValue(const QString& text) {
    const bool readOnly = m_readOnly;
    m_text->setReadOnly(false);
    m_text->setText(text);
    m_text->setReadOnly(readOnly);
    emit valueChanged(text);
}

void TTMPopupEdit::DropDown() {
    if (m_droppedDown)
        return;
    // The hook runs before PopupControl is read, so it may set the panel as well as size it. If
    // there is still no panel afterwards, nothing opens and m_droppedDown stays false.
    if (m_properties.OnInitPopup)
        m_properties.OnInitPopup(*this);
    QWidget* control = m_properties.PopupControl;
    if (!control)
        return;
    m_controlParent = control->parentWidget();
    m_shownControl = control;
    // The frame's size below is built on the panel's size as it was before it entered the frame's
    // layout.
    const QSize size = control->size();
    control->setParent(m_frame);
    // setParent hides a widget, which is why show() is called after the panel has been placed.
    // Qt::Widget makes it a plain child even if it was a window.
    control->setWindowFlags(Qt::Widget);
    // Stretch 1 at index 0 keeps the panel above the size grip and gives it any room the user adds
    // by resizing.
    static_cast<QVBoxLayout*>(m_frame->layout())->insertWidget(0, control, 1);
    control->show();
    // The pop-up is the panel's size plus its frame, margins and size grip, so that the panel gets
    // exactly the size it asked for.
    const QSizeGrip* grip = m_frame->findChild<QSizeGrip*>();
    const int gripHeight = grip ? grip->sizeHint().height() + m_frame->layout()->spacing() : 0;
    const int frame = 2 * m_frame->frameWidth();
    const QMargins margins = m_frame->layout()->contentsMargins();
    // For example, a 200x150 panel with margins of 1, a frame width of 1, a 16-pixel grip and
    // spacing 0 gives 202x152 plus (2, 18), which is 204x170.
    m_frame->resize(size.grownBy(margins) + QSize(frame, frame + gripHeight));
    QPoint position = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // If the frame would pass the bottom of the screen's available area, it opens above the
        // edit, with its bottom at the edit's top.
        if (position.y() + m_frame->height() > area.bottom())
            position.setY(mapToGlobal(QPoint(0, 0)).y() - m_frame->height());
        // The max keeps clamp's bounds ordered when the frame is wider than the area; the frame
        // then aligns left. For example, in an area 0..1919, a 300-wide frame at x 1800 moves to
        // 1619.
        position.setX(
            std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - m_frame->width())));
    }
    m_frame->move(position);
    // The flag is set before show, so the frame's later hide event counts as a close-up.
    m_droppedDown = true;
    m_frame->show();
    control->setFocus();
}

void TTMPopupEdit::CloseUp(bool askFirst) {
    if (!m_droppedDown)
        return;
    // Only this path asks close-query; a frame that Qt dismisses (click outside, Esc) closes
    // without asking.
    if (askFirst && m_properties.OnCloseQuery) {
        bool allow = true;
        m_properties.OnCloseQuery(*this, allow);
        if (!allow)
            return;
    }
    m_frame->hide(); // the hide event finishes the close-up
}

bool TTMPopupEdit::eventFilter(QObject* watched, QEvent* event) {
    // The pop-up also closes by itself (a click outside it, Esc): either way close-up runs once.
    if (watched == m_frame && event->type() == QEvent::Hide && m_droppedDown)
        finishCloseUp();
    return QWidget::eventFilter(watched, event);
}

void TTMPopupEdit::finishCloseUp() {
    // The flag is cleared first, so OnCloseUp sees the edit as closed and a repeated hide cannot
    // finish a second time.
    m_droppedDown = false;
    if (m_properties.OnCloseUp)
        m_properties.OnCloseUp(*this);
    // The panel is handed back only if it is still in the frame; if OnCloseUp moved it somewhere
    // else, it stays there.
    if (m_shownControl && m_shownControl->parentWidget() == m_frame) {
        m_frame->layout()->removeWidget(m_shownControl);
        m_shownControl->hide();
        m_shownControl->setParent(m_controlParent);
    }
    m_shownControl = nullptr;
    m_controlParent = nullptr;
    m_text->setFocus();
}

} // namespace qel
