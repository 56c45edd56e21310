/*
 * Lists the files an export would replace and offers Cancel and a confirm button. The card touches
 * no file and does not close itself: each button is passed on as a signal, and the receiver acts
 * on it. All texts are set once from the paths given, so another set of files needs a new card.
 */
#include "Views/Export/ExportOverwriteCard.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/WrappingTextBlock.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Progress.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::Progress;

ExportOverwriteCard::ExportOverwriteCard(const QStringList &filePaths, QWidget *parent) : ProgressCardFrame(parent)
{
    const qint64 count = filePaths.size();
    // One file has texts of its own; other counts, zero included, take the plural form with the
    // number filled in. The message and the confirm button below follow the same split.
    m_title = addHeader({}, {}, count == 1 ? L10n::text(K::overwriteTitle) : L10n::plural(K::overwriteTitleCount, count));
    // Every file, each on its own line; a long path breaks where it must, and
    // a long list scrolls. Copying gives the paths as they are.
    m_paths = new WrappingTextBlock(this);
    m_paths->setFont(Typography::monospaced(Typography::caption()));
    m_paths->setForeground(Palette::textSecondary());
    m_paths->setMaxLines(8);
    m_paths->setText(filePaths.join(QLatin1Char('\n')));
    column()->addWidget(m_paths);
    m_message = ExportSheetText::label(Typography::body(), this, true);
    m_message->setText(count == 1 ? L10n::text(K::overwriteMessage) : L10n::plural(K::overwriteMessageCount, count));
    ExportSheetText::setColor(m_message, Palette::textSecondary());
    column()->addWidget(m_message);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    m_confirm = new AppButton(count == 1 ? L10n::text(K::overwriteConfirm) : L10n::plural(K::overwriteConfirmCount, count),
                              AppButtonStyle::dangerOutline(), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column()->addLayout(buttons);
    // A signal is connected to a signal here, so the card runs no code between the click and its
    // receiver.
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportOverwriteCard::cancelRequested);
    connect(m_confirm, &QAbstractButton::clicked, this, &ExportOverwriteCard::confirmRequested);
}
