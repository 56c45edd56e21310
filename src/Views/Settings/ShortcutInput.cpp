/*
 * Couples a text field's draft to a stored value owned by someone else. Typing changes just the
 * draft, which is cleaned on every change; Return or loss of focus passes it to the commit
 * callback. The stored copy, m_value, changes only when the owner answers with setValue().
 */
#include "Views/Settings/ShortcutInput.h"

#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/NumberInputLogic.h"
#include "DesignSystem/Typography.h"

#include <QHBoxLayout>
#include <QLabel>

ShortcutInput::ShortcutInput(std::function<void(const QString &)> commit, QWidget *parent)
    : QWidget(parent)
    , m_commit(std::move(commit))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Typography::body());
    row->addWidget(m_label, 1);
    m_field = new AppTextField(QString(), AppTextField::Kind::text, AppTextField::Size::mini, this);
    m_field->setTextAlignment(Qt::AlignHCenter);
    m_field->setFixedWidth(112);
    row->addWidget(m_field, 0, Qt::AlignVCenter);

    // Typing "K" puts "k" back into the field. If that raises textChanged again, the second pass
    // finds nothing left to clean and stops.
    connect(m_field, &AppTextField::textChanged, this, [this](const QString &text) {
        const QString kept = cleaned(text);
        if (kept != text)
            m_field->setText(kept);
    });
    connect(m_field, &AppTextField::submitted, this, &ShortcutInput::commitDraft);
    connect(m_field, &AppTextField::focusChanged, this, [this](bool focused) {
        if (!focused)
            commitDraft();
    });
}

// The base class deletes the child field after m_commit and m_value are already gone, so the
// connections must be cut here.
ShortcutInput::~ShortcutInput()
{
    // The field reports its loss of focus while it is destroyed; by then
    // there is nothing left to commit to.
    m_field->disconnect(this);
}

QString ShortcutInput::cleaned(const QString &typed)
{
    // The number field's trim removes exactly the blanks: spaces, tabs and
    // the other space separators, never line breaks.
    return NumberInputLogic::trimmed(typed).toLower();
}

void ShortcutInput::setLabel(const QString &label)
{
    m_label->setText(label);
}

void ShortcutInput::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholder(placeholder);
}

void ShortcutInput::setValue(const QString &value)
{
    m_value = value;
    // Equal text is not written again, which leaves the field undisturbed when the value is the
    // one just typed.
    if (m_field->text() != value)
        m_field->setText(value);
}

QString ShortcutInput::draft() const
{
    return m_field->text();
}

// Return and a later loss of focus both end up here. The second call commits nothing once the
// owner has stored the first text through setValue().
void ShortcutInput::commitDraft()
{
    const QString text = cleaned(m_field->text());
    if (text != m_field->text())
        m_field->setText(text);
    if (text != m_value && m_commit)
        m_commit(text);
}
