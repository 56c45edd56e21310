/*
 * Edits the API key held in the config store and shows a hint while none is configured. Typing
 * writes the key to the store, whose change signal runs refresh(), which copies the stored key
 * back into the field. Comparisons in both directions end this circle once the two agree. A
 * language change runs refresh() as well, so all texts are set there and not in the constructor.
 */
#include "Views/Config/ApiConfigSection.h"

#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/API.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

ApiConfigSection::ApiConfigSection(ConfigStore *configStore, bool showsStatusHints, QWidget *parent)
    : SettingsFormSection(parent), m_store(configStore), m_showsStatusHints(showsStatusHints)
{
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(row);
    m_label->setTextFormat(Qt::PlainText);
    m_field = new AppTextField(QString(), AppTextField::Kind::secure, AppTextField::Size::regular, row);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    // 260 wide, unless the language's placeholder needs more to be read whole.
    m_field->setWidthFittingPlaceholder(260);
    m_field->setTextAlignment(Qt::AlignRight);
    rowLayout->addWidget(m_label);
    rowLayout->addStretch(1);
    rowLayout->addWidget(m_field);
    addRow(row);

    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(Typography::caption());
    addRow(m_hint);
    m_footerText = new QLabel(this);
    m_footerText->setTextFormat(Qt::PlainText);
    m_footerText->setWordWrap(true);
    m_footerText->setFont(Typography::caption());
    addRow(m_footerText);

    // Starts from the store's current config and replaces only the key, so the other settings are
    // kept. The comparison stops the text that refresh() puts into the field from being written
    // back.
    connect(m_field, &AppTextField::textChanged, this, [this](const QString &text) {
        if (!m_store)
            return;
        APIConfig config = m_store->apiConfig();
        if (config.apiKey == text)
            return;
        config.apiKey = text; // apiKeyValid passes back unchanged
        m_store->setAPIConfig(config);
    });
    if (m_store)
        connect(m_store, &ConfigStore::apiConfigChanged, this, &ApiConfigSection::refresh);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &ApiConfigSection::refresh);
    // Fills in the texts, the key and the hint's visibility for the first time. It also does so
    // without a store, when the field is empty and edits go nowhere.
    refresh();
}

void ApiConfigSection::refresh()
{
    namespace K = L10nKeys::API;
    setHeader(L10n::text(K::sectionTitle));
    m_label->setText(L10n::text(K::fieldKey));
    m_field->setPlaceholder(L10n::text(K::fieldKeyPlaceholder));
    m_field->setAccessibleName(L10n::text(K::fieldKey));
    const QString key = m_store ? m_store->apiConfig().apiKey : QString();
    // Set only when different: while the user types, the store already holds the same text, and
    // setting it again could move the cursor.
    if (m_field->text() != key)
        m_field->setText(key);
    m_hint->setText(L10n::text(K::statusMissing));
    // The hint needs all three: hints switched on, a store, and no API configured in it.
    m_hint->setVisible(m_showsStatusHints && m_store && !m_store->isAPIConfigured());
    Foreground::set(m_hint, Palette::warning());
    m_footerText->setText(L10n::text(K::footer));
    Foreground::set(m_footerText, Palette::textSecondary());
}

void ApiConfigSection::changeEvent(QEvent *event)
{
    // The colours were taken from the palette when last set, so they are applied again; the texts
    // do not depend on it.
    if (event->type() == QEvent::PaletteChange) {
        Foreground::set(m_hint, Palette::warning());
        Foreground::set(m_footerText, Palette::textSecondary());
    }
    SettingsFormSection::changeEvent(event);
}
