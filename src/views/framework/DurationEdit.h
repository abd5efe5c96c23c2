#pragma once

// TDurationEdit: the field of a task's estimated and actual time. An editable list that offers
// the usual durations ("0 minutes" … "2 weeks") and takes typed ones ("1m", "3h", "2.5d", "2w",
// "1h 30m"); its value is a whole number of minutes. The typed text is read when the field is
// left and when its list opens, and written back in the standard wording ("1 hour 30 minutes");
// text that does not read as a duration is refused with "Invalid number".

#include <QComboBox>
#include <cstdint>

namespace qel {

class TDurationEdit final : public QComboBox {
    Q_OBJECT
public:
    explicit TDurationEdit(QWidget* parent = nullptr);

    std::int64_t Minutes() const { return m_minutes; }
    void SetMinutes(std::int64_t minutes);
    // A task keeps durations in days: loading rounds to the nearest whole minute.
    double Days() const;
    void SetDays(double days);

    // Reads the typed text; false (the text stays for correcting, "Invalid number" is told through
    // the dialogs' prompt) when it is no duration.
    bool Validate();

    // Reads the typed text first, then opens the list on the preset nearest to the value.
    void showPopup() override;

signals:
    void minutesChanged(qint64 minutes);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();

    std::int64_t m_minutes = 0;
};

} // namespace qel
