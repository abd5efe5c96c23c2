#pragma once

// The small data objects that stand between a row of the filter bar and its condition: the check
// list of a status, priority or assignment row, and the date condition of a date row. Their
// ToString is the text the row shows.

#include "base/DateTime.h"
#include "filter/TMFilterInterface.h"
#include "views/framework/TMBaseCtrl.h"

#include <QIcon>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

inline constexpr std::string_view kAllText = "All";
inline constexpr std::string_view kDoesNotShowEmptyText = "Doesn't show empty";

struct TTMArrayFilterDataObjectItem {
    std::string Key;
    std::string Caption;
    bool Checked = false;
    int ImageIndex = -1;
};

class TTMArrayFilterDataObject final : public ITMDataObjectToString {
public:
    std::vector<TTMArrayFilterDataObjectItem>& Items() { return m_items; }
    const std::vector<TTMArrayFilterDataObjectItem>& Items() const { return m_items; }
    void AddItem(std::string key, std::string caption, int imageIndex = -1);
    // The picture of an item's image index; an empty icon for none.
    QIcon GetImage(int imageIndex) const;
    void SetImages(std::vector<QIcon> images) { m_images = std::move(images); }

    bool GetShowEmptyOption() const { return m_showEmptyOption; }
    void SetShowEmptyOption(bool offered) { m_showEmptyOption = offered; }
    std::uint8_t GetHideEmpty() const { return m_hideEmpty; }
    void SetHideEmpty(std::uint8_t hideEmpty) { m_hideEmpty = hideEmpty; }

    bool AnyChecked() const;
    void CheckAll(bool checked);
    // The item of the key, or nullptr.
    TTMArrayFilterDataObjectItem* FindItem(std::string_view key);

    // The checked captions joined by "," ("All" when every item is checked), then " + Doesn't show
    // empty" when tasks without a value are hidden.
    std::string ToString() const override;

private:
    std::vector<TTMArrayFilterDataObjectItem> m_items;
    std::vector<QIcon> m_images;
    bool m_showEmptyOption = false;
    std::uint8_t m_hideEmpty = 0;
};

class TTMDateFilterDataObject final : public ITMDataObjectToString {
public:
    // Today's date in the three dates, "Today" and "equal".
    TTMDateFilterDataObject();

    TDateFilterMode Mode = dfmNone;
    TRelativePeriod RelativePeriod = rpToday;
    TCompareOperator CompareOp = coEqual;
    TDateTime DateValue = 0;
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    bool ShowEmpty = false;
    // Whether the editor offers "Show task without date".
    bool ShowEmptyOption = true;

    // Empty without a mode; the period text, the operator and the date, or the range; then
    // "+Empty date" when tasks without a date are shown too.
    std::string ToString() const override;
};

} // namespace qel
