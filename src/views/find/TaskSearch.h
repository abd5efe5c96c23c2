#pragma once

// The search behind "Find Task(s)", without any widget: which tasks of the task manager hold a text
// in their names (and optionally in the plain text of their notes), within a scope. The text is
// taken literally (any characters, no patterns); both sides are compared after upper-casing the
// letters 'a'..'z' only, so other letters match only in the same case. Also the list of recent
// search texts the find dialog offers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class ITMTask;
class ITMTaskManager;

// The scopes of a search.
enum EFindScope : std::uint8_t {
    fsAllTasks = 0,
    fsDoneTasks = 1,
    fsUndoneTasks = 2,
    fsFilterSettings = 3, // the tasks the task list shows
};

// What the find dialog asks for.
struct TFindTaskParam {
    std::string Text;
    std::uint8_t Scope = fsAllTasks;
    bool SearchInNote = true;
    friend bool operator==(const TFindTaskParam&, const TFindTaskParam&) = default;
};

// The text to look for, prepared once for a run over many tasks.
class TTaskTextMatcher {
public:
    explicit TTaskTextMatcher(std::string_view text);
    // Whether the text occurs in the haystack, upper-casing 'a'..'z' on both sides.
    bool Matches(std::string_view haystack) const;
    // Whether the text occurs in the task's name or, with inNote, in a line of its plain note.
    bool MatchesTask(const ITMTask& task, bool inNote) const;

private:
    std::string m_text; // upper-cased
    // Horspool's shift per byte of the upper-cased haystack.
    std::size_t m_shift[256];
};

// Whether the task is shown in the task list (for the scope "Use filter settings").
using TTaskShownQuery = std::function<bool(const ITMTask& task)>;

// The hits in the task manager's order. Without a query the scope "Use filter settings" keeps
// every task.
std::vector<ITMTask*> FindTasks(const ITMTaskManager& tasks, const TFindTaskParam& param,
                                const TTaskShownQuery& shown = {});

// The recent search texts after a search for text: the text goes to the top unless it is already
// among them, and the list keeps the newest kRecentFindTexts.
inline constexpr std::size_t kRecentFindTexts = 10;
void AddRecentFindText(std::vector<std::string>& recent, const std::string& text);

} // namespace qel
