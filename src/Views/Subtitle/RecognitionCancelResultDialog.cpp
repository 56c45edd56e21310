/*
 * Builds the notice shown after a cancelled recognition. A helper assembles the card's content
 * first, because the number of buttons depends on the run, and the constructor passes the result
 * to the DialogChrome base.
 */
#include "Views/Subtitle/RecognitionCancelResultDialog.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"

namespace {

DialogChrome::Content contentOf(const QString &title, const QString &message, bool showsUsage,
                                std::function<void()> onViewUsage, std::function<void()> onDismiss)
{
    // Starts without buttons: the usage button is added first if wanted, so acknowledge is the
    // last of two or the only one.
    DialogChrome::Content content{title, true, message, 120, {}, true};
    if (showsUsage)
        content.buttons.append({L10n::text(L10nKeys::Cloud::usageOpen), 120, AppButtonStyle::quiet(),
                                std::move(onViewUsage), QStringLiteral("usageButton")});
    content.buttons.append({L10n::text(L10nKeys::Cloud::cancelReportConfirm), 120, AppButtonStyle::primary(),
                            std::move(onDismiss), QStringLiteral("acknowledgeButton")});
    return content;
}

} // namespace

// The dismiss handler is copied into both arguments because their evaluation order is unspecified;
// a move in one could empty the other.
RecognitionCancelResultDialog::RecognitionCancelResultDialog(const QString &title, const QString &message,
                                                             bool showsUsage, std::function<void()> onViewUsage,
                                                             std::function<void()> onDismiss, QWidget *parent)
    : DialogChrome(kWidth, kHeight, onDismiss, contentOf(title, message, showsUsage, std::move(onViewUsage), onDismiss),
                   parent)
{
    setObjectName(QStringLiteral("recognitionCancelResultDialog"));
}
