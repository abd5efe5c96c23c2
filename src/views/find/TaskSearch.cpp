/*
 * Holds a case-folding Horspool matcher and the scans built on it. TTaskTextMatcher upper-cases
 * the search text and builds the shift table once. Matches then skips along a haystack by the
 * shift of the byte under the pattern's last position. FindTasks goes through the manager's tasks
 * by position, filters them by scope, and collects those whose name or note lines match.
 * AddRecentFindText keeps the recent-text list in newest-first order.
 */
#include "views/find/TaskSearch.h"

#include "model/TMInterface.h"

#include <algorithm>

namespace qel {

namespace {

constexpr unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

} // namespace

TTaskTextMatcher::TTaskTextMatcher(std::string_view text) : m_text(text) {
    for (char& c : m_text)
        c = static_cast<char>(upper(static_cast<unsigned char>(c)));
    const std::size_t length = m_text.size();
    // Bytes that do not occur in the text skip the full length. The length is at least 1, so an
    // empty text can never produce a zero shift.
    std::fill(std::begin(m_shift), std::end(m_shift), std::max<std::size_t>(length, 1));
    // The last character is left out, so its own shift stays the largest earlier one or the
    // length. For "abc" this gives A=2, B=1 and every other byte 3.
    for (std::size_t i = 0; i + 1 < length; ++i)
        m_shift[static_cast<unsigned char>(m_text[i])] = length - 1 - i;
    // A lower-case letter of the haystack shifts like its upper-case form.
    for (unsigned c = 'a'; c <= 'z'; ++c)
        m_shift[c] = m_shift[upper(static_cast<unsigned char>(c))];
}

bool TTaskTextMatcher::Matches(std::string_view haystack) const {
    const std::size_t length = m_text.size();
    if (length == 0)
        return true;
    if (haystack.size() < length)
        return false;
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    const auto* hay = reinterpret_cast<const unsigned char*>(haystack.data());
    const unsigned char last = text[length - 1];
    const std::size_t end = haystack.size() - length;
    std::size_t at = 0;
    while (at <= end) {
        const unsigned char c = hay[at + length - 1];
        // The last byte is compared first. Then the loop below only checks the length-1 leading
        // bytes. For "ABC" in "xxabc": at 0 the byte 'a' shifts 2, and at 2 the byte 'c' matches
        // all three.
        if (upper(c) == last) {
            std::size_t i = 0;
            while (i + 1 < length && upper(hay[at + i]) == text[i])
                ++i;
            if (i + 1 >= length)
                return true;
        }
        // The shift uses the raw haystack byte; the lower-case table entries copied in the
        // constructor make 'c' shift like 'C'.
        at += m_shift[c];
    }
    return false;
}

bool TTaskTextMatcher::MatchesTask(const ITMTask& task, bool inNote) const {
    if (Matches(task.GetName()))
        return true;
    if (!inNote)
        return false;
    // The plain note is kept as lines; a search text is one line, so it cannot span two.
    const TTextLines& lines = task.GetNote();
    return std::any_of(lines.begin(), lines.end(), [this](const std::string& line) { return Matches(line); });
}

std::vector<ITMTask*> FindTasks(const ITMTaskManager& tasks, const TFindTaskParam& param,
                                const TTaskShownQuery& shown) {
    const TTaskTextMatcher matcher(param.Text);
    std::vector<ITMTask*> hits;
    const int count = tasks.GetCount();
    for (int position = 0; position < count; ++position) {
        ITMTask& task = tasks.GetTask(position);
        switch (param.Scope) {
        case fsDoneTasks:
            if (!task.GetDone())
                continue;
            break;
        case fsUndoneTasks:
            if (task.GetDone())
                continue;
            break;
        case fsFilterSettings:
            if (shown && !shown(task))
                continue;
            break;
        // Any other scope value searches all tasks.
        default:
            break;
        }
        if (matcher.MatchesTask(task, param.SearchInNote))
            hits.push_back(&task);
    }
    return hits;
}

void AddRecentFindText(std::vector<std::string>& recent, const std::string& text) {
    // A text that is already listed stays in its place rather than moving to the top.
    if (text.empty() || std::find(recent.begin(), recent.end(), text) != recent.end())
        return;
    recent.insert(recent.begin(), text);
    if (recent.size() > kRecentFindTexts)
        recent.resize(kRecentFindTexts);
}

} // namespace qel
