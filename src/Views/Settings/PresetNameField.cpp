/*
 * Turns typed text into a name for a callback: the text field's Return and focus-loss signals meet
 * in one commit step, which compares the draft with the value last set from outside.
 */
#include "Views/Settings/PresetNameField.h"

#include "DesignSystem/Components/AppTextField.h"

#include <QHBoxLayout>

PresetNameField::PresetNameField(std::function<void(const QString &)> commit, QWidget *parent)
    : QWidget(parent)
    , m_commit(std::move(commit))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_field = new AppTextField(QString(), AppTextField::Kind::text, AppTextField::Size::regular, this);
    m_field->setMaximumWidth(240);
    row->addWidget(m_field);
    setMaximumWidth(240);
    connect(m_field, &AppTextField::submitted, this, &PresetNameField::commitDraft);
    connect(m_field, &AppTextField::focusChanged, this, [this](bool focused) {
        if (!focused)
            commitDraft();
    });
}

PresetNameField::~PresetNameField()
{
    // No commit from a field that is being destroyed.
    m_field->disconnect(this);
}

void PresetNameField::setValue(const QString &value)
{
    m_value = value;
    if (m_field->text() != value)
        m_field->setText(value);
}

void PresetNameField::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholder(placeholder);
}

// Nothing here moves m_value on a commit; the owner passes the accepted name back through
// setValue. With "Fast" stored, a draft of " Fast " is only trimmed in the field, and the callback
// is not called.
void PresetNameField::commitDraft()
{
    const QString name = m_field->text().trimmed();
    if (name.isEmpty()) {
        m_field->setText(m_value);
        return;
    }
    if (name != m_field->text())
        m_field->setText(name);
    if (name != m_value && m_commit)
        m_commit(name);
}
