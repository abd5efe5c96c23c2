#pragma once

// The navigation bar: groups of command links, each group with a header that expands and collapses
// it. A link shows its command's caption and icon and follows its enabled state.

#include <QScrollArea>
#include <QString>
#include <vector>

class QAction;
class QToolButton;
class QVBoxLayout;

namespace qel {

class TNavigationGroup : public QWidget {
    Q_OBJECT
public:
    TNavigationGroup(const QString& caption, QWidget* parent);
    const QString& GetCaption() const { return m_caption; }
    void AddLink(QAction* action);
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    const std::vector<QToolButton*>& GetLinks() const { return m_links; }

private:
    QString m_caption;
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    std::vector<QToolButton*> m_links;
    bool m_expanded = true;
};

class TNavigationBar : public QScrollArea {
    Q_OBJECT
public:
    explicit TNavigationBar(QWidget* parent = nullptr);
    TNavigationGroup* AddGroup(const QString& caption);
    TNavigationGroup* FindGroup(const QString& caption) const;
    const std::vector<TNavigationGroup*>& GetGroups() const { return m_groups; }

private:
    QVBoxLayout* m_layout;
    std::vector<TNavigationGroup*> m_groups;
};

} // namespace qel
