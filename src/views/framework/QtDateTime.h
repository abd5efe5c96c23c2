#pragma once

// Date-time serials (TDateTime: days since 1899-12-30, the fraction the time of day) as Qt's date
// and time fields show them, and back.

#include "base/DateTime.h"

#include <QDate>
#include <QTime>

namespace qel {

inline QDate toQDate(TDateTime value) {
    const DateParts parts = decodeDate(value);
    return QDate(parts.year, parts.month, parts.day);
}

inline TDateTime fromQDate(const QDate& date) {
    return date.isValid() ? encodeDate(date.year(), date.month(), date.day()) : 0.0;
}

inline QTime toQTime(TDateTime value) {
    const TimeParts parts = decodeTime(value);
    return QTime(parts.hour, parts.minute, parts.second);
}

inline TDateTime fromQTime(const QTime& time) {
    return time.isValid() ? encodeTime(time.hour(), time.minute(), time.second()) : 0.0;
}

} // namespace qel
