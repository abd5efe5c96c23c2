/*
 * Implements the modal Find dialog: an editable combo of recent search texts, four scope radio
 * buttons and a "search in note" box. Execute builds the dialog, LoadSettings fills it from the
 * State section of the form's placement file, and after exec the chosen values are read back with
 * GetParam. Ok adds the typed text to the recent list and accepts. done stores the text, recent
 * list, scope and note flag on every close, so the next opening starts from them.
 */
#include "views/find/Find.h"

#include "shell/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace qel {

namespace {

constexpr const char* kSection = "State";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

// The widgets are children of the dialog and are destroyed with it.
TFrmFind::TFrmFind(QWidget* parent)
    : TFrmBase(parent, "TFrmFind"), m_text(new QComboBox(this)),
      m_inNote(new QCheckBox(tr("Search in note"), this)), m_ok(new QPushButton(tr("Ok"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("TFrmFind"));
    setWindowTitle(tr("Find"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(tr("Text:"), this);
    m_text->setObjectName(QStringLiteral("ComboText"));
    m_text->setEditable(true);
    // With NoInsert, Enter does not add the typed text to the list. Only Ok updates the recent
    // texts.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    m_text->setMaxVisibleItems(kFindRecentRows);
    m_text->setMinimumContentsLength(30);
    label->setBuddy(m_text);

    auto* scope = new QGroupBox(tr("Scope"), this);
    scope->setObjectName(QStringLiteral("GroupScope"));
    auto* scopeLayout = new QVBoxLayout(scope);
    const char* const captions[] = {"All Tasks", "Done Tasks", "Undone Tasks", "Use filter settings"};
    // Scope radio button i stands for scope value i, the index that GetParam and the settings use.
    for (int i = 0; i < 4; ++i) {
        m_scopes[i] = new QRadioButton(tr(captions[i]), scope);
        m_scopes[i]->setObjectName(QStringLiteral("RadioScope%1").arg(i));
        scopeLayout->addWidget(m_scopes[i]);
    }
    m_scopes[0]->setChecked(true);
    m_inNote->setObjectName(QStringLiteral("CheckSearchInNote"));
    m_inNote->setChecked(true);

    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text);
    layout->addWidget(scope);
    layout->addWidget(m_inNote);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_text, &QComboBox::editTextChanged, this, [this] { updateEnabling(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    updateEnabling();
    m_text->setFocus();
}

TFrmFind::~TFrmFind() = default;

void TFrmFind::updateEnabling() {
    m_ok->setEnabled(!m_text->currentText().isEmpty());
}

void TFrmFind::setRecentTexts(const std::vector<std::string>& texts) {
    const QString current = m_text->currentText();
    // Signals are blocked so clearing the list does not fire editTextChanged. Callers run
    // updateEnabling themselves.
    const QSignalBlocker block(m_text);
    m_text->clear();
    for (const std::string& entry : texts)
        m_text->addItem(text(entry));
    // Index -1 leaves no list entry selected, so the restored text is what the user typed and not
    // the first recent entry.
    m_text->setCurrentIndex(-1);
    m_text->setEditText(current);
}

void TFrmFind::LoadSettings(const std::string& initialText) {
    TIniFile ini;
    // Without a layout folder no file is read, and every value below comes from its default.
    if (!TFrmBase::GetLayoutFolder().empty()) {
        try {
            ini = TIniFile::Load(GetPlacementFileName());
        } catch (const std::exception&) {
            ini = TIniFile(); // an unreadable file leaves the defaults
        }
    }
    std::vector<std::string> recent;
    // Empty parts are skipped and the list is cut at kRecentFindTexts. For example, "a,,b" gives
    // two entries.
    for (const QString& entry :
         text(ini.ReadString(kSection, "MRU", "")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (recent.size() < kRecentFindTexts)
            recent.push_back(entry.toStdString());
    setRecentTexts(recent);
    // A stored scope outside 0 to 3 is clamped, so 7 selects the last radio button.
    const int scope = std::clamp(ini.ReadInteger(kSection, "Scope", fsAllTasks), 0, 3);
    m_scopes[scope]->setChecked(true);
    m_inNote->setChecked(ini.ReadBool(kSection, "Note", true));
    // A non-empty initial text from the caller wins over the stored one.
    m_text->setEditText(initialText.empty() ? text(ini.ReadString(kSection, "Text", "")) : text(initialText));
    m_text->lineEdit()->selectAll();
    updateEnabling();
}

void TFrmFind::StoreSettings() const {
    if (TFrmBase::GetLayoutFolder().empty())
        return;
    try {
        // The existing file is loaded first, so the sections this dialog does not write keep their
        // values.
        TIniFile ini = TIniFile::Load(GetPlacementFileName());
        const TFindTaskParam param = GetParam();
        ini.WriteString(kSection, "Text", param.Text);
        std::string recent;
        for (const std::string& entry : GetRecentTexts()) {
            if (!recent.empty())
                recent += ',';
            recent += entry;
        }
        ini.WriteString(kSection, "MRU", recent);
        ini.WriteInteger(kSection, "Scope", param.Scope);
        ini.WriteBool(kSection, "Note", param.SearchInNote);
        ini.Save(GetPlacementFileName());
    } catch (const std::exception&) {
        // The settings are a convenience: a layout file that cannot be written is left as it is.
    }
}

TFindTaskParam TFrmFind::GetParam() const {
    TFindTaskParam param;
    param.Text = m_text->currentText().toStdString();
    // The scope is the index of the checked radio button. If none is checked, param.Scope keeps
    // its default.
    for (int i = 0; i < 4; ++i)
        if (m_scopes[i]->isChecked())
            param.Scope = static_cast<std::uint8_t>(i);
    param.SearchInNote = m_inNote->isChecked();
    return param;
}

void TFrmFind::SetParam(const TFindTaskParam& param) {
    m_text->setEditText(text(param.Text));
    // Scopes above 3 select the last radio button.
    m_scopes[std::min<int>(param.Scope, 3)]->setChecked(true);
    m_inNote->setChecked(param.SearchInNote);
}

std::vector<std::string> TFrmFind::GetRecentTexts() const {
    std::vector<std::string> recent;
    for (int i = 0; i < m_text->count(); ++i)
        recent.push_back(m_text->itemText(i).toStdString());
    return recent;
}

void TFrmFind::Ok() {
    const std::string typed = m_text->currentText().toStdString();
    // With empty text Ok does nothing and the dialog stays open.
    if (typed.empty())
        return;
    std::vector<std::string> recent = GetRecentTexts();
    AddRecentFindText(recent, typed);
    setRecentTexts(recent);
    TFrmBase::Ok();
}

void TFrmFind::done(int result) {
    // Settings are stored on accept and on cancel alike, since QDialog routes both through done.
    StoreSettings();
    TFrmBase::done(result);
}

std::optional<TFindTaskParam> TFrmFind::Execute(QWidget* parent, const std::string& initialText) {
    TFrmFind dialog(parent);
    dialog.LoadSettings(initialText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetParam();
}

} // namespace qel
