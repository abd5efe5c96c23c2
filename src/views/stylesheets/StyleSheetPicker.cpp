/*
 * Keeps the current style sheet's caption and mirrors it into an exclusive group of checkable
 * actions that Fill builds in a menu. A choice by the user updates the caption and emits
 * StyleSheetChosen, while SetCurrentCaption only moves the check.
 */
#include "views/stylesheets/StyleSheetPicker.h"

#include "views/stylesheets/StyleSheetRepository.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace qel {

TStyleSheetPicker::TStyleSheetPicker(const TStyleSheetRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository), m_current(SystemStyleSheetCaption()) {
    // Queued connections and signal spies carry the sheet's pointer too.
    qRegisterMetaType<const TGridStyleSheet*>();
}

void TStyleSheetPicker::Fill(QMenu& menu) {
    menu.clear();
    // This deletes the old group and its connection; the menu's clear has already removed the
    // actions themselves.
    delete m_group;
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    for (const QString& caption : m_repository.GetPickerCaptions()) {
        // Doubled ampersands stop Qt reading them as mnemonics; matching uses the raw caption kept
        // in the action's data.
        QAction* action = menu.addAction(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setData(caption);
        m_group->addAction(action);
    }
    connect(m_group, &QActionGroup::triggered, this, [this](QAction* action) {
        m_current = action->data().toString();
        emit StyleSheetChosen(GetCurrent(), m_current);
    });
    checkCurrent();
}

void TStyleSheetPicker::SetCurrentCaption(const QString& caption) {
    m_current = m_repository.FindByCaption(caption) ? caption : SystemStyleSheetCaption();
    checkCurrent();
}

const TGridStyleSheet* TStyleSheetPicker::GetCurrent() const {
    return m_repository.FindByCaption(m_current);
}

void TStyleSheetPicker::checkCurrent() {
    if (!m_group)
        return;
    for (QAction* action : m_group->actions())
        action->setChecked(action->data().toString() == m_current);
}

} // namespace qel
