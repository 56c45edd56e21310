#pragma once

#include <QPointer>
#include <QWidget>

class CollapsibleSectionTitle;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A titled section of the portrait side panel: a header row (the title, then
// the section's own header views) above the body. When foldable, the title is
// a chevron button that asks for the other state through `expandRequested`;
// the owner decides and calls setExpanded. A folded section shows only its
// header and does not grow; an unfoldable one always shows its body.
class PanelCollapsibleSection : public QWidget
{
    Q_OBJECT

public:
    explicit PanelCollapsibleSection(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_titleText; }
    void setTitle(const QString &title);
    bool isCollapsible() const { return m_collapsible; }
    void setCollapsible(bool collapsible);
    // The stored wish; consulted only while the section is foldable.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Folded: foldable and not expanded.
    bool isCollapsed() const { return m_collapsible && !m_expanded; }

    QWidget *body() const { return m_body; }
    // Replaces the body (the old one is hidden, not deleted); null for none.
    void setBody(QWidget *body);
    QWidget *headerTrailing() const { return m_trailing; }
    void setHeaderTrailing(QWidget *trailing);
    // Caps the body's height (0: no cap). The cap holds for whichever body
    // the section shows and is lifted from a body it lets go. A capped
    // section asks for its header and the full cap, and no more.
    void setBodyHeightCap(int pixels);

    QSize sizeHint() const override;

    CollapsibleSectionTitle *collapsibleTitle() const { return m_foldTitle; }
    QLabel *plainTitle() const { return m_plainTitle; }

Q_SIGNALS:
    void expandRequested(bool expanded);

private:
    void refresh();
    static void letGo(QWidget *widget);

    QString m_titleText;
    bool m_collapsible = false;
    bool m_expanded = true;
    int m_bodyCap = 0;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_header = nullptr;
    CollapsibleSectionTitle *m_foldTitle = nullptr;
    QLabel *m_plainTitle = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_trailing;
};
