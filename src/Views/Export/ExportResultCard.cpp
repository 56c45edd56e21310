/*
 * Builds the card for a run that has ended, through two factories that share the private
 * constructor. Each appends a header, a middle part and a footer to the column inherited from
 * ProgressCardFrame, so the order of the calls is the order on screen. Whether a receipt exists
 * decides where the message goes and whether the footer gets a folder. The footer's signals are
 * passed on as the card's own, so an owner needs to connect only to the card.
 */
#include "Views/Export/ExportResultCard.h"

#include "DesignSystem/BreakableText.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nPlatformKeys.h"
#include "Views/Export/ExportReceiptView.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/ProgressResultFooter.h"

#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::Progress;

ExportResultCard::ExportResultCard(bool failure, QWidget *parent) : ProgressCardFrame(parent), m_failure(failure)
{
}

// With a receipt the message goes into the footer and bodyLabel() stays null. Without one the
// message becomes the body and the footer gets neither text nor folder.
ExportResultCard *ExportResultCard::completion(const std::optional<QString> &message,
                                               const std::optional<ExportReceipt> &receipt,
                                               const ConfigStore *configStore, QWidget *parent)
{
    auto *card = new ExportResultCard(false, parent);
    // A run some of whose outputs were not written (a folder gone, a file
    // that was not what it was asked to be) is not called complete.
    card->m_title = receipt && !receipt->failedItems.isEmpty()
        ? card->addHeader(QStringLiteral("exclamationmark.circle.fill"), Palette::warning(),
                          L10n::text(L10nPlatformKeys::Export::partlyWrittenTitle))
        : card->addHeader(QStringLiteral("checkmark.circle.fill"), Palette::success(),
                          L10n::text(receipt ? K::receiptTitle : K::successTitle));
    if (receipt) {
        card->m_receipt = new ExportReceiptView(*receipt, configStore, card);
        card->column()->addWidget(card->m_receipt);
        card->column()->addWidget(new DividerLine(card));
        card->addFooter(message, receipt->outputDirectory);
    } else {
        card->addBody(message);
        card->column()->addWidget(new DividerLine(card));
        card->addFooter(std::nullopt, std::nullopt);
    }
    return card;
}

ExportResultCard *ExportResultCard::failure(const std::optional<QString> &message,
                                            const std::optional<ExportReceipt> &written,
                                            const ConfigStore *configStore, QWidget *parent)
{
    // The flag is set for a stopped run too, so isFailure() is true even when the header below
    // says cancelled.
    auto *card = new ExportResultCard(true, parent);
    // A run the user stopped did what they asked: no failure, but what it kept.
    const bool cancelled = written && written->stoppedByUser;
    card->m_title = cancelled ? card->addHeader(QStringLiteral("exclamationmark.circle.fill"), Palette::warning(),
                                                L10n::text(K::cancelledTitle))
                              : card->addHeader(QStringLiteral("xmark.circle.fill"), Palette::danger(),
                                                L10n::text(K::failureTitle));
    card->addBody(message);
    // The receipt brings a divider of its own: the card has two dividers with it, one without.
    if (written) {
        card->column()->addWidget(new DividerLine(card));
        card->m_receipt = new ExportReceiptView(*written, configStore, card);
        card->column()->addWidget(card->m_receipt);
    }
    card->column()->addWidget(new DividerLine(card));
    // No receipt means no folder to pass on, since the folder is known only from the receipt.
    card->addFooter(std::nullopt, written ? std::optional<QString>(written->outputDirectory) : std::nullopt);
    return card;
}

void ExportResultCard::addBody(const std::optional<QString> &message)
{
    // An absent message adds no label and leaves m_body null; a message that is present but empty
    // still adds one.
    if (!message)
        return;
    // Texts from ffmpeg or the file system: plain text, never markup.
    m_body = ExportSheetText::label(Typography::body(), this, true);
    m_body->setObjectName(QStringLiteral("body"));
    // A long path or file name breaks within the card instead of running off it.
    m_body->setText(BreakableText::wrappable(*message));
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column()->addWidget(m_body);
}

void ExportResultCard::addFooter(const std::optional<QString> &message, const std::optional<QString> &directory)
{
    // Called once at the end of each factory, after the last divider, because the footer is simply
    // appended to the column.
    m_footer = new ProgressResultFooter(message, directory, this);
    connect(m_footer, &ProgressResultFooter::doneRequested, this, &ExportResultCard::doneRequested);
    connect(m_footer, &ProgressResultFooter::openDirectoryRequested, this,
            &ExportResultCard::openDirectoryRequested);
    column()->addWidget(m_footer);
}
