#pragma once

// The "Style Sheets" picker: fills a menu with one checkable entry per style sheet ("System" first,
// then the predefined sheets in their order, then the user-defined ones), exactly one checked, and
// tells which one the user chose.

#include "views/stylesheets/GridStyleSheet.h"

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

namespace qel {

class TStyleSheetRepository;

class TStyleSheetPicker final : public QObject {
    Q_OBJECT
public:
    // The repository must outlive the picker.
    explicit TStyleSheetPicker(const TStyleSheetRepository& repository, QObject* parent = nullptr);

    // Replaces the menu's entries by the style sheets' (captions with "&" doubled, each action
    // carrying its caption as data); the current sheet's entry is checked.
    void Fill(QMenu& menu);

    // The caption of the chosen style sheet ("System" for none).
    QString GetCurrentCaption() const { return m_current; }
    // Checks the entry of the caption without telling anyone; an unknown caption means "System".
    void SetCurrentCaption(const QString& caption);
    // The chosen style sheet; nullptr for "System".
    const TGridStyleSheet* GetCurrent() const;

signals:
    // The user chose an entry (nullptr: "System"); the caption is the one now current.
    void StyleSheetChosen(const qel::TGridStyleSheet* sheet, const QString& caption);

private:
    void checkCurrent();

    const TStyleSheetRepository& m_repository;
    QActionGroup* m_group = nullptr;
    QString m_current;
};

} // namespace qel

Q_DECLARE_METATYPE(const qel::TGridStyleSheet*)
