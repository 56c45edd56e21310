/*
 * Shows a short introduction to the setup guide, a button that opens it and a status line naming
 * the settings still missing. The constructor lays out empty widgets and connects them, and
 * refresh then supplies texts, icons and colours. It runs again when the API or storage settings,
 * the language or the palette change. missingItems collects the gaps, and whether its list is
 * empty decides the icon, colour and wording of the status.
 */
#include "Views/Config/RecognitionGuideSection.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/API.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/LocalizationStore.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

RecognitionGuideSection::RecognitionGuideSection(ConfigStore *configStore,
                                                 std::function<void(const QString &)> openWindow, QWidget *parent)
    : SettingsFormSection(parent), m_store(configStore), m_openWindow(std::move(openWindow))
{
    // Title, body, button and status share one widget, so the section receives them as a single
    // row.
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_titleIcon = new QLabel(column);
    m_title = new QLabel(column);
    m_title->setFont(Typography::system(13, QFont::DemiBold));
    titleRow->addWidget(m_titleIcon);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);

    m_body = new QLabel(column);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(Typography::caption());
    layout->addWidget(m_body);

    m_open = new AppButton(QString(), AppButtonStyle::secondary(), column);
    m_open->setSystemImage(QStringLiteral("arrow.up.forward.app"));
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and the button then does nothing; calling an empty
        // std::function would throw.
        if (m_openWindow)
            m_openWindow(AuxiliaryWindow::volcengineGuideId);
    });
    layout->addWidget(m_open, 0, Qt::AlignLeft);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    m_statusIcon = new QLabel(column);
    m_status = new QLabel(column);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(Typography::caption());
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_status, 1);
    layout->addLayout(statusRow);
    addRow(column);

    if (m_store) {
        connect(m_store, &ConfigStore::apiConfigChanged, this, &RecognitionGuideSection::refresh);
        // Both signals are needed because missingItems reads the key from one group of settings
        // and the storage fields from the other.
        connect(m_store, &ConfigStore::storageChanged, this, &RecognitionGuideSection::refresh);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &RecognitionGuideSection::refresh);
    refresh();
}

// Reads the store afresh at each call, so the result is never older than the settings. Without a
// store there is nothing to read and the list stays empty.
QStringList RecognitionGuideSection::missingItems() const
{
    QStringList items;
    if (!m_store)
        return items;
    // A key made of blanks counts as missing. With no key and one storage field open the list has
    // two entries, the key first.
    if (m_store->apiConfig().apiKey.trimmed().isEmpty())
        items.append(L10n::text(L10nKeys::API::fieldKey));
    items.append(m_store->storage().missingFields());
    return items;
}

void RecognitionGuideSection::refresh()
{
    namespace K = L10nKeys::Recognition;
    // A pixmap carries its colour and resolution with it, so both icons are drawn again at each
    // refresh, for the current palette and pixel ratio.
    const qreal dpr = devicePixelRatioF();
    m_titleIcon->setPixmap(AppIcons::tinted(QStringLiteral("book.pages"), 14, palette().color(QPalette::WindowText), dpr));
    m_title->setText(L10n::text(K::guideTitle));
    m_body->setText(L10n::text(K::guideBody));
    Foreground::set(m_body, Palette::textSecondary());
    m_open->setText(L10n::text(K::guideOpen));
    const QStringList missing = missingItems();
    // One colour serves both the icon and the text, so the two cannot disagree.
    const QColor colour = missing.isEmpty() ? Palette::success() : Palette::warning();
    m_statusIcon->setPixmap(AppIcons::tinted(missing.isEmpty() ? QStringLiteral("checkmark.circle.fill")
                                                               : QStringLiteral("exclamationmark.circle.fill"),
                                             11, colour, dpr));
    // The missing names are joined into one phrase by L10n::list and placed in the translated
    // sentence.
    m_status->setText(missing.isEmpty() ? L10n::text(K::guideConfigured)
                                        : L10n::text(K::guideMissing, {L10n::list(missing)}));
    Foreground::set(m_status, colour);
}

void RecognitionGuideSection::changeEvent(QEvent *event)
{
    // The icons and label colours were fixed at the last refresh and would otherwise keep those of
    // the old palette.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    SettingsFormSection::changeEvent(event);
}
