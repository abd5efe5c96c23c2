/*
 * Keeps an ordered list of owned task columns, fills it from a fixed default table, and saves or
 * restores which columns show as a text of one '1' or '0' per column, in list order.
 */
#include "model/TaskColumnList.h"

namespace qel {

namespace {

struct DefaultColumn {
    std::int32_t fieldId;
    const char* caption;
    std::uint8_t alignment;
};

// Reset gives the columns in this order, so this order also sets the positions in the visibility
// text.
constexpr DefaultColumn kDefaultColumns[] = {
    {tfId, "ID", taCenter},
    {tfDone, "Done", taCenter},
    {tfState, "State", taCenter},
    {tfName, "Name", taLeft},
    {tfPriority, "Priority", taCenter},
    {tfEstimatedTime, "Estimated Time", taCenter},
    {tfActualTime, "Actual Time", taCenter},
    {tfDueDateTime, "Due Date&Time", taCenter},
    {tfTimeLeft, "Time Left", taRight},
    {tfStatus, "Status", taCenter},
    {tfComplete, "Complete", taRight},
    {tfResources, "Resource(s)", taLeft},
    {tfDepartments, "Resource Department(s)", taLeft},
    {tfCategory, "Category", taLeft},
    {tfHyperlink, "Hyperlink", taLeft},
    {tfDateCreated, "Date Created", taCenter},
    {tfDateOpened, "Date Opened", taCenter},
    {tfDateCompleted, "Date Completed", taCenter},
    {tfDateModified, "Date Last Modified", taCenter},
    {tfNote, "Note", taLeft},
    {tfDueDate, "Due Date", taCenter},
    {tfDaysLeft, "Days Left", taRight},
};

} // namespace

TTaskColumnList::TTaskColumnList() {
    ResetToDefaults();
}

TTaskColumn& TTaskColumnList::AddColumn() {
    m_columns.push_back(std::make_unique<TTaskColumn>());
    return *m_columns.back();
}

// An index outside the list does nothing; erasing destroys the column, and the later columns move
// down one place.
void TTaskColumnList::DeleteColumn(int index) {
    if (index >= 0 && index < GetCount())
        m_columns.erase(m_columns.begin() + index);
}

// Out of range gives nullptr instead of raising.
TTaskColumn* TTaskColumnList::GetColumn(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_columns[static_cast<std::size_t>(index)].get();
}

// Clearing first keeps repeated resets from appending a second set; every default column starts
// visible.
void TTaskColumnList::ResetToDefaults() {
    Clear();
    for (const auto& d : kDefaultColumns) {
        TTaskColumn& column = AddColumn();
        column.FieldId = d.fieldId;
        column.Caption = d.caption;
        column.Visible = true;
        column.Alignment = d.alignment;
    }
}

std::string TTaskColumnList::GetVisibility() const {
    std::string text;
    text.reserve(m_columns.size());
    for (const auto& column : m_columns)
        text.push_back(column->Visible ? '1' : '0');
    return text;
}

// Stops at the shorter of text and list: extra characters are ignored, and columns past the text
// keep their visibility. Any character but '1' hides its column, so "10" on three columns shows
// the first, hides the second and leaves the third as it was.
void TTaskColumnList::SetVisibility(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && i < m_columns.size(); ++i)
        m_columns[i]->Visible = text[i] == '1';
}

} // namespace qel
