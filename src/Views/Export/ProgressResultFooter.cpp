/*
 * Builds the row from left to right once, in the constructor: message or empty stretch, optional
 * folder button, closing button. There are no setters, so a changed result needs a new footer, and
 * clicks leave as signals for the owner to act on.
 */
#include "Views/Export/ProgressResultFooter.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/Root.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>

ProgressResultFooter::ProgressResultFooter(const std::optional<QString> &message,
                                           const std::optional<QString> &outputDirectory, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // An absent message and an empty one count alike: no label is made and messageLabel() returns
    // null.
    if (message && !message->isEmpty()) {
        // Wrapped, never shortened: its end says how long the export took.
        m_message = ExportSheetText::label(Typography::caption(), this, true);
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ExportSheetText::setText(m_message, *message);
        ExportSheetText::setColor(m_message, Palette::textSecondary());
        row->addWidget(m_message, 1);
    } else {
        // Takes the label's place so that the buttons stay at the right edge.
        row->addStretch(1);
    }
    row->addSpacing(8);
    if (outputDirectory && !outputDirectory->isEmpty()) {
        m_open = new AppButton(L10n::text(L10nKeys::Root::openDirectory),
                               AppButtonStyle::secondary().withSize(ButtonSize::sm), this);
        // The lambda needs its own copy, as outputDirectory refers to the caller's value, which
        // may be gone at click time.
        const QString directory = *outputDirectory;
        connect(m_open, &QAbstractButton::clicked, this, [this, directory] { Q_EMIT openDirectoryRequested(directory); });
        row->addWidget(m_open);
    }
    m_done = new AppButton(L10n::text(L10nKeys::Progress::done), AppButtonStyle::primary().withSize(ButtonSize::sm),
                           this);
    connect(m_done, &QAbstractButton::clicked, this, &ProgressResultFooter::doneRequested);
    row->addWidget(m_done);
}
