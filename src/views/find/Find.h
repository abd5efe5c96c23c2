#pragma once

// The find dialog: the text to look for (with a drop-down of the recent texts), the scope and
// whether notes are searched. It keeps its settings in its own file of the layout folder
// ("Dsk/TFrmFind.dsk"), section "State": "Text", "MRU" (comma-separated), "Scope" and "Note".

#include "views/find/TaskSearch.h"
#include "views/framework/DialogBase.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace qel {

inline constexpr int kFindRecentRows = 10;

class TFrmFind final : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmFind(QWidget* parent = nullptr);
    ~TFrmFind() override;

    // Loads the stored settings: the recent texts, the scope and the check box always, the last text
    // only when no initial text is given; the initial text then fills the text box.
    void LoadSettings(const std::string& initialText);
    // Stores the current text, the recent texts, the scope and the check box.
    void StoreSettings() const;

    TFindTaskParam GetParam() const;
    void SetParam(const TFindTaskParam& param);
    std::vector<std::string> GetRecentTexts() const;

    // Adds the text to the recent texts and closes; nothing while the text is empty.
    void Ok() override;

    // Shows the dialog modally with the initial text; the parameters after "Ok", nothing after
    // "Cancel".
    static std::optional<TFindTaskParam> Execute(QWidget* parent, const std::string& initialText);

protected:
    void done(int result) override;

private:
    void updateEnabling();
    void setRecentTexts(const std::vector<std::string>& texts);

    QComboBox* m_text;
    QRadioButton* m_scopes[4];
    QCheckBox* m_inNote;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace qel
