/*
 * Builds the navigation bar as a scroll area whose content column holds collapsible groups above a
 * trailing stretch. Each group is a bold header button over a body of link buttons; clicking the
 * header shows or hides the body and swaps its arrow. Links take their text, icon and enabled
 * state from their action through setDefaultAction. Groups are found by caption.
 */
#include "windows/NavigationBar.h"

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel {

TNavigationGroup::TNavigationGroup(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_header(new QToolButton(this)), m_body(new QWidget(this)),
      m_bodyLayout(new QVBoxLayout(m_body)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Matches m_expanded's initial true, so a new group starts open.
    m_header->setArrowType(Qt::DownArrow);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont font = m_header->font();
    font.setBold(true);
    m_header->setFont(font);
    // SetExpanded keeps the flag, the body's visibility and the arrow in step.
    connect(m_header, &QToolButton::clicked, this, [this] { SetExpanded(!m_expanded); });
    // The 12-pixel left margin indents the links under their header.
    m_bodyLayout->setContentsMargins(12, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    layout->addWidget(m_header, 0, Qt::AlignLeft);
    layout->addWidget(m_body);
}

void TNavigationGroup::AddLink(QAction* action) {
    auto* link = new QToolButton(m_body);
    link->setDefaultAction(action);
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setAutoRaise(true);
    link->setIconSize(QSize(16, 16));
    m_bodyLayout->addWidget(link, 0, Qt::AlignLeft);
    m_links.push_back(link);
}

void TNavigationGroup::SetExpanded(bool expanded) {
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

TNavigationBar::TNavigationBar(QWidget* parent) : QScrollArea(parent) {
    auto* content = new QWidget(this);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TNavigationGroup* TNavigationBar::AddGroup(const QString& caption) {
    auto* group = new TNavigationGroup(caption, widget());
    // Inserts before the stretch added in the constructor, which stays last: with two groups,
    // count() is 3 and the new group goes to index 2, so groups pack at the top.
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups.push_back(group);
    return group;
}

// Linear search: with duplicate captions the first added wins; nullptr when none matches.
TNavigationGroup* TNavigationBar::FindGroup(const QString& caption) const {
    for (TNavigationGroup* group : m_groups)
        if (group->GetCaption() == caption)
            return group;
    return nullptr;
}

} // namespace qel
