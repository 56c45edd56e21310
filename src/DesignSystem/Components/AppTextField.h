#pragma once

#include "DesignSystem/MotionAnimator.h"
#include "Models/ColorAppearance.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class FocusRingOverlay;
class MultilineTextEditor;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class SingleLineTextField;

// The styled text input: a rounded shell holding an optional leading symbol,
// the editor, an optional unit and a trailing action (reveal toggle for
// secure, clear for search), painted by state (normal, hovered, focused,
// error, disabled, read-only). The text is reported on every edit.
class AppTextField : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { text, secure, search, multiline };
    enum class Size { regular, compact, mini };
    enum class MultilineStyle { monospaced, prose };

    struct Metrics {
        double height;            // 28 / 24 / 22 (single-line kinds)
        double horizontalPadding; // 8 / 6 / 6
        double fontSize;          // 13 / 12.5 / 12
        double iconSize;          // 12 / 11 / 10
    };
    static Metrics metrics(Size size);

    struct State {
        bool disabled = false;
        bool readOnly = false;
        bool error = false;
        bool focused = false;
        bool hovering = false;
    };
    // The state tables (transparent for "clear").
    static QColor backgroundColor(const State &state);
    static QColor borderColor(const State &state);
    static double borderWidth(const State &state);
    static QColor focusRingColor(const State &state, ColorAppearance scheme);

    explicit AppTextField(const QString &placeholder = {}, Kind kind = Kind::text, Size size = Size::regular,
                          QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    Kind kind() const { return m_kind; }
    Size size() const { return m_size; }

    void setMultilineStyle(MultilineStyle style);
    void setMultilineHeight(double height); // default 48
    void setLeadingSymbol(const QString &symbol);
    void setUnit(const QString &unit);
    void setTextAlignment(Qt::Alignment alignment);

    void setFieldDisabled(bool disabled);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool isError() const { return m_error; }
    void setError(bool error);
    // Off, the field takes the focus only when clicked: it is never the one
    // the window hands its first focus to, nor reached with Tab. For a field
    // beside the player, whose keys (Space, Return) must keep reaching it.
    void setTakesTabFocus(bool takes);

    bool isFocused() const;
    bool isHovering() const { return m_hovering; }
    bool revealsSecure() const { return m_revealsSecure; }
    State state() const;

    // Asks for the focus in the single-line editor.
    void requestFocus();

    // The trailing button, when the kind has one and it is shown; for tests.
    QAbstractButton *trailingButton() const;
    SingleLineTextField *lineEditor() const { return m_line; }
    MultilineTextEditor *multilineEditor() const { return m_multi; }

    // The width at which a single-line field shows its whole placeholder: the
    // text with the room the field keeps around it (padding, the symbol, unit
    // or trailing button when shown, the editor's own margins). 0 for the
    // multiline kind, whose placeholder wraps. A field laid out at a fixed
    // width for one language grows to this for a longer one.
    int placeholderFittingWidth() const;
    // The field keeps its whole placeholder readable in every language: it is
    // `width` wide, or wider where its placeholder needs (none: as wide as its
    // layout makes it, never narrower than its placeholder needs). Kept as the
    // placeholder changes.
    void setWidthFittingPlaceholder(std::optional<int> width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);
    // Return in a single-line kind; the field then loses focus.
    void submitted();
    // Every change of the focus after the field was first shown.
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void setEditorFocused(bool focused);
    void refreshTrailing();
    void refreshEditability();
    void toggleReveal();
    void restyle();

    Kind m_kind;
    Size m_size;
    MultilineStyle m_multilineStyle = MultilineStyle::monospaced;
    double m_multilineHeight = 48;
    QString m_text;
    QString m_placeholder;
    QString m_leadingSymbol;
    QString m_unit;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_disabled = false;
    bool m_readOnly = false;
    bool m_takesTabFocus = true;
    bool m_error = false;
    bool m_hovering = false;
    bool m_revealsSecure = false;
    bool m_editorFocused = false;

    QHBoxLayout *m_row = nullptr;
    QLabel *m_leading = nullptr;
    SingleLineTextField *m_line = nullptr;
    MultilineTextEditor *m_multi = nullptr;
    QLabel *m_unitLabel = nullptr;
    QAbstractButton *m_trailing = nullptr;
    QPointer<FocusRingOverlay> m_ring;
    // What setWidthFittingPlaceholder asked for: whether, and at which fixed width.
    bool m_fitsPlaceholder = false;
    std::optional<int> m_fittedWidth;
    MotionAnimator m_hoverAnim;
    MotionAnimator m_focusAnim;
};
