/*
 * Builds a note editor: a formatting toolbar above a rich text field, with the font, size and
 * colour lists and nine command actions all bound to the member TRichEditController, which applies
 * the formatting. The constructor creates every widget before binding it to the controller.
 * SetNote loads a task's note into the field's document through loadNote and then refreshes the
 * controller so the toolbar matches the loaded text. GetPlainNote and GetRichNote read the same
 * document back as plain lines and as RTF lines.
 */
#include "views/notes/RichNoteEdit.h"

#include "views/notes/RichTextDocument.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QIcon>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace qel {

// The controller is a member built with this widget as its argument; the field and lists it drives
// are bound only at the end of the constructor, once they exist.
TRichNoteEdit::TRichNoteEdit(QWidget* parent) : QWidget(parent), m_controller(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("BarNoteFormat"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_field = new QTextEdit(this);
    m_field->setObjectName(QStringLiteral("NoteEdit"));
    m_field->setAcceptRichText(true);
    layout->addWidget(m_toolBar);
    // Stretch 1 gives the field all the height the toolbar leaves.
    layout->addWidget(m_field, 1);

    m_fontNames = new QFontComboBox(m_toolBar);
    m_fontNames->setObjectName(QStringLiteral("FontNameList"));
    m_fontSizes = new QComboBox(m_toolBar);
    m_fontSizes->setObjectName(QStringLiteral("FontSizeList"));
    m_colors = new QComboBox(m_toolBar);
    m_colors->setObjectName(QStringLiteral("FontColorList"));
    m_toolBar->addWidget(m_fontNames);
    m_toolBar->addWidget(m_fontSizes);
    m_toolBar->addWidget(m_colors);
    m_toolBar->addSeparator();

    using E = TRichEditController::ECommand;
    // One row of the button table: the command, the action's object name, its caption and its
    // theme icon name.
    struct TButton {
        E command;
        const char* name;
        const char* caption;
        const char* icon;
    };
    const TButton buttons[] = {
        {E::Bold, "ActionBold", "Bold", "format-text-bold"},
        {E::Italic, "ActionItalic", "Italic", "format-text-italic"},
        {E::Underline, "ActionUnderline", "Underline", "format-text-underline"},
        {E::FontSizeUp, "ActionFontSizeUp", "Font Size Up", "zoom-in"},
        {E::FontSizeDown, "ActionFontSizeDown", "Font Size Down", "zoom-out"},
        {E::AlignLeft, "ActionAlignLeft", "Align Left", "format-justify-left"},
        {E::AlignCenter, "ActionAlignCenter", "Align Center", "format-justify-center"},
        {E::AlignRight, "ActionAlignRight", "Align Right", "format-justify-right"},
        {E::Bullets, "ActionBullets", "Bullets", "format-list-unordered"},
    };
    // Each action is owned by this widget, shown on the toolbar and handed to the controller for
    // its command. The separators after Underline and FontSizeDown split the buttons into three
    // groups: character style, size, and alignment with bullets.
    for (const TButton& button : buttons) {
        auto* action =
            new QAction(QIcon::fromTheme(QLatin1String(button.icon)), QLatin1String(button.caption), this);
        action->setObjectName(QLatin1String(button.name));
        m_toolBar->addAction(action);
        m_controller.BindCommand(button.command, action);
        if (button.command == E::Underline || button.command == E::FontSizeDown)
            m_toolBar->addSeparator();
    }
    m_controller.SetField(m_field);
    m_controller.BindFontNameList(m_fontNames);
    m_controller.BindFontSizeList(m_fontSizes);
    m_controller.BindColorList(m_colors);
}

TRichNoteEdit::~TRichNoteEdit() = default;

void TRichNoteEdit::SetNote(const TTextLines& richNote, const TTextLines& plainNote) {
    loadNote(*m_field->document(), richNote, plainNote);
    // loadNote changes the document directly, so the controller is refreshed afterwards to show
    // the new text's formatting.
    m_controller.Refresh();
}

TTextLines TRichNoteEdit::GetPlainNote() const {
    return plainLinesOf(*m_field->document());
}

TTextLines TRichNoteEdit::GetRichNote() const {
    return rtfLinesOf(*m_field->document());
}

} // namespace qel
