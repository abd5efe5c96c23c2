#pragma once

// A formatted-text field with its own formatting toolbar, for dialogs that edit a note (the task
// dialog's "Note" page): the font name, size and colour lists, bold, italic, underline, the three
// alignments, bullets and font size up and down, run by a TRichEditController.

#include "model/TMInterface.h"
#include "views/notes/RichEditController.h"

#include <QWidget>

class QComboBox;
class QTextEdit;
class QToolBar;

namespace qel {

class TRichNoteEdit : public QWidget {
    Q_OBJECT
public:
    explicit TRichNoteEdit(QWidget* parent = nullptr);
    ~TRichNoteEdit() override;

    QTextEdit* GetField() const { return m_field; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    TRichEditController& GetController() { return m_controller; }
    // The action of a command (object names "ActionBold", "ActionItalic", ...).
    QAction* GetAction(TRichEditController::ECommand command) const {
        return m_controller.GetCommand(command);
    }

    // A task's note: its rich note when that holds RTF, else its plain lines.
    void SetNote(const TTextLines& richNote, const TTextLines& plainNote);
    // The note as the task keeps it: plain text lines and RTF lines.
    TTextLines GetPlainNote() const;
    TTextLines GetRichNote() const;

private:
    QTextEdit* m_field = nullptr;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_fontNames = nullptr;
    QComboBox* m_fontSizes = nullptr;
    QComboBox* m_colors = nullptr;
    TRichEditController m_controller;
};

} // namespace qel
