/*
 * Edits a date filter data object through four mutually exclusive choices: none, a relative
 * period, one date with a compare operator, or a from-to range, plus a show-empty check. The
 * constructor fills the two combos in enum order and lays out one choice per grid row.
 * LoadFromData copies the object into the controls and SaveToData copies them back; both do
 * nothing when the data object is not a date filter. Every radio toggle, and the end of each clear
 * or load, calls enableEditors, so only the checked choice's editors accept input.
 */
#include "views/filterbar/EditDateFilter.h"

#include "filter/TMFilterItemFieldTypes.h"
#include "views/framework/QtDateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace qel {

namespace {

// Shared setup of the three date editors: an object name and a calendar drop-down.
QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TFrmEditDateFilter::TFrmEditDateFilter(QWidget* parent)
    : TFrmBaseEdit(parent, "TFrmEditDateFilter", tr("Date Filter"), EMode::Edit),
      m_none(new QRadioButton(tr("None"), ContentArea())),
      m_relative(new QRadioButton(tr("Relative"), ContentArea())),
      m_date(new QRadioButton(tr("Date"), ContentArea())),
      m_range(new QRadioButton(tr("Range"), ContentArea())), m_period(new QComboBox(ContentArea())),
      m_operator(new QComboBox(ContentArea())), m_value(dateEdit(ContentArea(), "DateValue")),
      m_from(dateEdit(ContentArea(), "DateFrom")), m_to(dateEdit(ContentArea(), "DateTo")),
      m_showEmpty(new QCheckBox(tr("Show task without date"), ContentArea())) {
    m_none->setObjectName(QStringLiteral("RadioNone"));
    m_relative->setObjectName(QStringLiteral("RadioRelative"));
    m_date->setObjectName(QStringLiteral("RadioDate"));
    m_range->setObjectName(QStringLiteral("RadioRange"));
    m_period->setObjectName(QStringLiteral("ComboRelative"));
    m_operator->setObjectName(QStringLiteral("ComboOperator"));
    m_showEmpty->setObjectName(QStringLiteral("CheckShowEmpty"));
    // Items are appended in enum order from rpYesterday to rpNextYear, and the load and save code
    // use a combo index directly as the period value, so the combo order must follow the enum; the
    // operator combo below works the same way.
    for (int period = rpYesterday; period <= rpNextYear; ++period)
        m_period->addItem(QString::fromUtf8(relativePeriodText(period).data(),
                                            static_cast<qsizetype>(relativePeriodText(period).size())));
    for (int op = coEqual; op <= coGreaterOrEqual; ++op)
        m_operator->addItem(QString::fromUtf8(compareOperatorText(op).data(),
                                              static_cast<qsizetype>(compareOperatorText(op).size())));

    auto* grid = new QGridLayout(ContentArea());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_none, 0, 0);
    grid->addWidget(m_relative, 1, 0);
    grid->addWidget(m_period, 1, 1);
    grid->addWidget(m_date, 2, 0);
    auto* oneDate = new QHBoxLayout;
    oneDate->addWidget(m_operator);
    oneDate->addWidget(m_value);
    grid->addLayout(oneDate, 2, 1);
    grid->addWidget(m_range, 3, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(tr(" to "), ContentArea()));
    range->addWidget(m_to);
    grid->addLayout(range, 3, 1);
    grid->addWidget(m_showEmpty, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    // The four buttons share ContentArea as parent, so Qt makes them mutually exclusive. Each
    // toggle re-runs enableEditors, and it fires for both the button turning off and the one
    // turning on.
    for (QRadioButton* choice : {m_none, m_relative, m_date, m_range})
        connect(choice, &QRadioButton::toggled, this, [this] { enableEditors(); });
    resize(DesignSize());
}

// Null when no data object is set or it is of another type; the load and save methods then return
// at once.
TTMDateFilterDataObject* TFrmEditDateFilter::object() const {
    return dynamic_cast<TTMDateFilterDataObject*>(GetDataObject());
}

void TFrmEditDateFilter::enableEditors() {
    m_period->setEnabled(m_relative->isChecked());
    m_operator->setEnabled(m_date->isChecked());
    m_value->setEnabled(m_date->isChecked());
    m_from->setEnabled(m_range->isChecked());
    m_to->setEnabled(m_range->isChecked());
}

void TFrmEditDateFilter::ClearControls() {
    m_none->setChecked(true);
    m_period->setCurrentIndex(rpToday);
    m_operator->setCurrentIndex(coEqual);
    m_showEmpty->setChecked(false);
    m_showEmpty->setVisible(true);
    // This call is needed even though m_none was just checked: if it was already checked,
    // setChecked emits no toggled signal and the editors would keep their old enabled state.
    enableEditors();
}

void TFrmEditDateFilter::LoadFromData() {
    const TTMDateFilterDataObject* values = object();
    if (!values)
        return;
    // Any mode other than the three listed, dfmNone included, selects None.
    switch (values->Mode) {
    case dfmRelative:
        m_relative->setChecked(true);
        break;
    case dfmOneDate:
        m_date->setChecked(true);
        break;
    case dfmRange:
        m_range->setChecked(true);
        break;
    default:
        m_none->setChecked(true);
        break;
    }
    // Clamped so that a stored value outside the combo's range still selects a real item; for
    // example, a period above rpNextYear shows rpNextYear.
    m_period->setCurrentIndex(std::clamp<int>(values->RelativePeriod, rpYesterday, rpNextYear));
    m_operator->setCurrentIndex(std::clamp<int>(values->CompareOp, coEqual, coGreaterOrEqual));
    // All three dates load whatever the mode, so switching to another choice shows the values last
    // saved for it.
    m_value->setDate(toQDate(values->DateValue));
    m_from->setDate(toQDate(values->DateFrom));
    m_to->setDate(toQDate(values->DateTo));
    m_showEmpty->setChecked(values->ShowEmpty);
    // Rows without the show-empty option hide the check, but its checked state is still loaded and
    // saved.
    m_showEmpty->setVisible(values->ShowEmptyOption);
    enableEditors();
}

void TFrmEditDateFilter::SaveToData() {
    TTMDateFilterDataObject* values = object();
    if (!values)
        return;
    // The first checked button decides the mode; with none checked it falls back to dfmNone.
    values->Mode = m_relative->isChecked() ? dfmRelative
                   : m_date->isChecked()   ? dfmOneDate
                   : m_range->isChecked()  ? dfmRange
                                           : dfmNone;
    // Every field is written, including those of unchosen modes, so their editors keep their
    // values across edits; ShowEmptyOption is only read here, never written.
    values->RelativePeriod = static_cast<TRelativePeriod>(m_period->currentIndex());
    values->CompareOp = static_cast<TCompareOperator>(m_operator->currentIndex());
    values->DateValue = fromQDate(m_value->date());
    values->DateFrom = fromQDate(m_from->date());
    values->DateTo = fromQDate(m_to->date());
    values->ShowEmpty = m_showEmpty->isChecked();
}

} // namespace qel
