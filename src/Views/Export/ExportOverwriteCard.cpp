#include "Views/Export/ExportOverwriteCard.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::Progress;

ExportOverwriteCard::ExportOverwriteCard(const QString &filePath, QWidget *parent) : ProgressCardFrame(parent)
{
    addHeader({}, {}, L10n::text(K::overwriteTitle));
    // A long path wraps onto a second line at most; the rest is in the tooltip.
    m_path = ExportSheetText::label(Typography::monospaced(Typography::caption()), this, true);
    m_path->setText(filePath);
    m_path->setToolTip(filePath);
    m_path->setMaximumHeight(2 * m_path->fontMetrics().lineSpacing() + 2);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ExportSheetText::setColor(m_path, Palette::textSecondary());
    column()->addWidget(m_path);
    auto *message = ExportSheetText::label(Typography::body(), this, true);
    message->setText(L10n::text(K::overwriteMessage));
    ExportSheetText::setColor(message, Palette::textSecondary());
    column()->addWidget(message);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    m_confirm = new AppButton(L10n::text(K::overwriteConfirm), AppButtonStyle::dangerOutline(), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column()->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportOverwriteCard::cancelRequested);
    connect(m_confirm, &QAbstractButton::clicked, this, &ExportOverwriteCard::confirmRequested);
}
