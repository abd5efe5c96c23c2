/*
 * An editable combo box whose value is a whole number of minutes; each preset item carries its
 * minutes as item data. Picking a preset sets the value directly. Typed text is parsed by
 * Validate, which runs when focus leaves and before the list opens. SetMinutes clamps the value
 * and emits minutesChanged only when it differs. showValue then rewrites the text in standard
 * wording with the box's signals blocked.
 */
#include "views/framework/DurationEdit.h"

#include "base/Duration.h"
#include "model/TMPrompt.h"
#include "views/framework/DialogBase.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace qel {

TDurationEdit::TDurationEdit(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps typed text from becoming a new list item.
    setInsertPolicy(QComboBox::NoInsert);
    setToolTip(tr("Example: 1m or 3h or 2.5d or 2w"));
    for (std::int64_t minutes : durationPresets())
        addItem(QString::fromStdString(durationWording(minutes)), QVariant::fromValue<qlonglong>(minutes));
    // A preset picked from the list is the value at once.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0)
            SetMinutes(itemData(index).toLongLong());
    });
    showValue();
}

void TDurationEdit::SetMinutes(std::int64_t minutes) {
    // Negative input becomes 0 and input above kMaxDurationMinutes becomes that maximum.
    minutes = std::clamp<std::int64_t>(minutes, 0, kMaxDurationMinutes);
    const bool changed = minutes != m_minutes;
    m_minutes = minutes;
    showValue();
    if (changed)
        emit minutesChanged(m_minutes);
}

double TDurationEdit::Days() const {
    return static_cast<double>(m_minutes) / static_cast<double>(kDurationMinutesPerDay);
}

void TDurationEdit::SetDays(double days) {
    // NaN, infinity, zero and negative days all give 0 minutes; other values are rounded to the
    // nearest minute.
    SetMinutes(std::isfinite(days) && days > 0
                   ? std::llround(days * static_cast<double>(kDurationMinutesPerDay))
                   : 0);
}

void TDurationEdit::showValue() {
    // The blocker keeps this rewrite from emitting editTextChanged, so code that watches the box
    // sees no user edit.
    const QSignalBlocker block(this);
    setEditText(QString::fromStdString(durationWording(m_minutes)));
}

bool TDurationEdit::Validate() {
    const std::string typed = currentText().toStdString();
    // Text still in the current wording is not parsed again, so the value is not re-rounded
    // through its own wording.
    if (typed == durationWording(m_minutes))
        return true;
    const auto minutes = parseDurationMinutes(typed);
    if (!minutes) {
        TFrmBase::GetPrompt().Tell(EMessageKind::Information, "Invalid number");
        if (lineEdit())
            lineEdit()->selectAll();
        return false;
    }
    SetMinutes(*minutes);
    showValue();
    return true;
}

void TDurationEdit::showPopup() {
    if (!Validate())
        return;
    // The nearest preset is selected only so the list opens on it; showValue then puts the exact
    // value back in the field.
    setCurrentIndex(static_cast<int>(nearestDurationPreset(m_minutes)));
    QComboBox::showPopup();
    // The list highlights the nearest preset; the field keeps the exact value.
    showValue();
}

void TDurationEdit::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Leaving for the field's own list is no leaving.
    if (!view()->isVisible())
        Validate();
}

} // namespace qel
