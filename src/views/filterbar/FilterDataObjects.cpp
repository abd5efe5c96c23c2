/*
 * Implements the two filter-bar data objects: a check list of keyed captions with optional icons,
 * and a date condition. The controller fills their fields from the work filter, the pop-up editors
 * change them, and ToString produces the text shown in the row's edit box. The check list's text
 * depends on which items are checked and on the hide-empty flag. The date object's text depends on
 * its mode.
 */
#include "views/filterbar/FilterDataObjects.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "filter/TMFilterItemFieldTypes.h"

#include <algorithm>

namespace qel {

void TTMArrayFilterDataObject::AddItem(std::string key, std::string caption, int imageIndex) {
    // Items start unchecked. An index of -1 means the item has no image.
    m_items.push_back({std::move(key), std::move(caption), false, imageIndex});
}

QIcon TTMArrayFilterDataObject::GetImage(int imageIndex) const {
    // Both negative indexes and indexes past the image list give an empty icon, so items added
    // without images never index out of range.
    if (imageIndex < 0 || imageIndex >= static_cast<int>(m_images.size()))
        return {};
    return m_images[static_cast<std::size_t>(imageIndex)];
}

bool TTMArrayFilterDataObject::AnyChecked() const {
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item.Checked; });
}

void TTMArrayFilterDataObject::CheckAll(bool checked) {
    for (TTMArrayFilterDataObjectItem& item : m_items)
        item.Checked = checked;
}

TTMArrayFilterDataObjectItem* TTMArrayFilterDataObject::FindItem(std::string_view key) {
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [key](const auto& item) { return item.Key == key; });
    return found == m_items.end() ? nullptr : &*found;
}

std::string TTMArrayFilterDataObject::ToString() const {
    std::string text;
    // An empty list never counts as all checked. It gives no captions instead of "All".
    const bool all = !m_items.empty() && std::all_of(m_items.begin(), m_items.end(),
                                                     [](const auto& item) { return item.Checked; });
    if (all) {
        text = kAllText;
    } else {
        for (const TTMArrayFilterDataObjectItem& item : m_items) {
            if (!item.Checked)
                continue;
            if (!text.empty())
                text += ',';
            text += item.Caption;
        }
    }
    // Only the value 1 adds the suffix. For example, with "High" and "Low" checked the text is
    // "High,Low + Doesn't show empty", and with nothing checked it is just "Doesn't show empty".
    if (m_hideEmpty == 1)
        text +=
            text.empty() ? std::string(kDoesNotShowEmptyText) : " + " + std::string(kDoesNotShowEmptyText);
    return text;
}

// All three dates start at today, so switching mode in the editor shows a usable date.
TTMDateFilterDataObject::TTMDateFilterDataObject() : DateValue(today()), DateFrom(today()), DateTo(today()) {}

std::string TTMDateFilterDataObject::ToString() const {
    std::string text;
    // Unknown modes return empty text, like dfmNone, so the empty-date suffix is never added
    // without a condition.
    switch (Mode) {
    case dfmNone:
        return text;
    case dfmRelative:
        text = relativePeriodText(RelativePeriod);
        break;
    case dfmOneDate:
        text = std::string(compareOperatorText(CompareOp)) + " " + dateToText(DateValue);
        break;
    case dfmRange:
        text = dateToText(DateFrom) + " - " + dateToText(DateTo);
        break;
    default:
        return text;
    }
    // The suffix has no space before it, e.g. "= <date>+Empty date".
    if (ShowEmpty)
        text += "+" + std::string(kEmptyDateText);
    return text;
}

} // namespace qel
