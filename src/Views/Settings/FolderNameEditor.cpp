/*
 * Connects a name field to storage that it reaches through the hooks alone. Typing goes through
 * validateAndSave(), which judges the text and saves a name that passes; storedChanged() goes the
 * other way and brings outside changes into the field. m_hasError links the two: it marks a
 * refused draft that an outside change should not overwrite.
 */
#include "Views/Settings/FolderNameEditor.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Planning/ExportFolderNameInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FolderNameEditor::FolderNameEditor(QWidget *leading, int errorIndent, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *line = new QHBoxLayout();
    line->setSpacing(8);
    // Reparenting makes this editor the owner of the leading widget.
    leading->setParent(this);
    line->addWidget(leading, 0, Qt::AlignVCenter);
    m_field = new AppTextField(QString(), AppTextField::Kind::text, AppTextField::Size::compact, this);
    // As wide as the row leaves it, and never too narrow for its placeholder.
    m_field->setWidthFittingPlaceholder(std::nullopt);
    line->addWidget(m_field, 1, Qt::AlignVCenter);
    AppButtonStyle style = AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(ButtonShape::icon);
    style.tone = DangerTone::quiet;
    m_reset = new AppButton(QString(), style, this);
    m_reset->setSystemImage(QStringLiteral("arrow.counterclockwise"));
    line->addWidget(m_reset, 0, Qt::AlignVCenter);
    column->addLayout(line);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Typography::micro());
    m_error->setContentsMargins(errorIndent, 0, 0, 0);
    m_error->hide();
    column->addWidget(m_error);

    // Filled before textChanged is connected, so loading the stored name cannot save it back.
    m_field->setText(m_hooks.stored().value_or(QString()));
    connect(m_field, &AppTextField::textChanged, this, &FolderNameEditor::validateAndSave);
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        m_hooks.reset();
        m_field->setText(QString());
        // Cleared before storedChanged(), because a set error would keep a restored non-empty name
        // out of the field.
        setError(std::nullopt);
        storedChanged();
    });
    m_reset->setEnabled(m_hooks.canReset());
}

QString FolderNameEditor::error() const
{
    return m_hasError ? m_error->text() : QString();
}

void FolderNameEditor::storedChanged()
{
    const QString stored = m_hooks.stored().value_or(QString());
    // A refused draft survives a change to another name, but an emptied stored name clears the
    // draft and its message.
    if (stored != m_field->text() && (!m_hasError || stored.isEmpty())) {
        m_field->setText(stored);
        setError(std::nullopt);
    }
    m_reset->setEnabled(m_hooks.canReset());
}

void FolderNameEditor::validateAndSave(const QString &text)
{
    const ExportFolderNameInput::Verdict verdict = ExportFolderNameInput::judge(text, m_hooks.clashes);
    setError(verdict.error);
    if (verdict.stores())
        m_hooks.save(verdict.name);
}

// Keeps the flag, the message and the field's error look in step; an unset error clears all three.
void FolderNameEditor::setError(const std::optional<QString> &error)
{
    m_hasError = error.has_value();
    m_error->setText(error.value_or(QString()));
    Foreground::set(m_error, Palette::danger());
    m_error->setVisible(m_hasError);
    m_field->setError(m_hasError);
}
