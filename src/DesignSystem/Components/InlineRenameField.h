#pragma once

#include "DesignSystem/Components/InlineRenameFocusRequest.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class ClearGlyphButton;
class QLabel;
class RenameLineEdit;

// A one-line name that turns into an in-place editor. Idle it shows the
// name (or the placeholder) in the parent's colour, optionally struck
// through. A click or a focus request starts editing with the whole text
// selected; Return commits, Esc cancels, losing the focus commits once, the
// clear button empties the text and editing goes on. The parent owns the
// name and the editing flag: it hears `beginEdit`, `textEdited`, `committed`
// and `cancelled` and sets `setEditing` itself. Always 24 px high.
class InlineRenameField : public QWidget
{
    Q_OBJECT

public:
    explicit InlineRenameField(QWidget *parent = nullptr);
    ~InlineRenameField() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    bool isEditing() const { return m_isEditing; }
    void setEditing(bool editing);
    void setIdleColor(const QColor &color);
    void setStrikethrough(bool strikethrough);
    void setPlaceholder(const QString &placeholder); // default: "segment.namePlaceholder"
    void setFontSize(double size);                   // default 12.5
    void setMinWidth(std::optional<double> minWidth);
    void setEditingStartText(const std::optional<QString> &text);
    void setFocusRequest(const std::optional<InlineRenameFocusRequest> &request);

    // State, for the parent and for tests.
    bool isFocused() const { return m_isFocused; }
    bool isActive() const { return m_isFocused || m_isEditing; }
    bool isHovering() const { return m_hovering; }
    QString latestText() const { return m_latestText; }
    QColor currentTextColor() const;
    bool clearButtonVisible() const;
    bool placeholderVisible() const;
    double textWidth(const QString &text) const;
    double preferredWidth(double proposal) const;

    RenameLineEdit *textField() const { return m_field; }
    ClearGlyphButton *clearButton() const { return m_clear; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void beginEdit();
    void textEdited(const QString &text);
    void committed(const QString &text);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setText(const QString &text);
    void prepareEditingStartIfNeeded();
    void beginEditingAppearance();
    void focusAndSelectAll();
    void handleFieldMouseDown();
    void handleTextEdited(const QString &text);
    void handleReturn();
    void handleEscape();
    // Ends the session after Return or Esc: the focus goes, nothing more is committed.
    void leaveWithoutCommit();
    void handleFocusIn(Qt::FocusReason reason);
    void handleEndEditing();
    void handleClear();
    void finishEditing();
    void refresh();
    void layoutChildren();
    void applyFont();

    QString m_name;
    bool m_isEditing = false;
    QColor m_idleColor;
    bool m_strikethrough = false;
    QString m_placeholder;
    double m_fontSize = 12.5;
    std::optional<double> m_minWidth;
    std::optional<QString> m_editingStartText;
    std::optional<QUuid> m_lastFocusToken;
    QString m_liveText;

    QFont m_font;
    bool m_suppressEndEditingCommit = false;
    bool m_isClearing = false;
    bool m_isFocused = false;
    bool m_editingSessionIsUserInitiated = false;
    bool m_allowsEditingFocus = false;
    QString m_latestText;
    bool m_hovering = false;

    RenameLineEdit *m_field = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    ClearGlyphButton *m_clear = nullptr;
};
