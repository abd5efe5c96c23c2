#pragma once

// The user's date, time and number formats, taken from the system locale for the core's formatting
// settings (the core itself never asks Qt).

#include "base/FormatSettings.h"

#include <QLocale>
#include <QString>

namespace qel {

// A Qt date/time format ("dd/MM/yyyy", "h:mm:ss AP") in the core's pattern letters ("dd/mm/yyyy",
// "h:nn:ss AM/PM"). Quoted text is kept; letters without a meaning there are quoted.
std::string coreDateTimePattern(const QString& qtFormat);

// The short date, long time and decimal separator of the locale.
TFormatSettings formatSettingsOf(const QLocale& locale);

} // namespace qel
