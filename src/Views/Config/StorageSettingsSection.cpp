/*
 * Edits the storage settings: buttons choose the provider, the rows of that provider show beneath,
 * and a folding part holds the presign expiry. Controls change settings through write, which edits
 * a copy and hands it to the store if it differs. The change signal of the store then runs
 * refresh, which copies the stored values back into the widgets, so the store remains the one
 * source of what is shown. The rows of both providers exist from the start, and choosing a
 * provider merely shows one set and hides the other.
 */
#include "Views/Config/StorageSettingsSection.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Storage.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order of the provider buttons. refresh looks up the kind of a button by its position here,
// and kindSegment has the positions 0 and 1 written in, so a new order has to be carried over
// there.
constexpr StorageKind kindOrder[] = {StorageKind::volcengineTOS, StorageKind::aliyunOSS};

const L10nKey &kindDisplayName(StorageKind kind)
{
    return kind == StorageKind::aliyunOSS ? L10nKeys::Storage::kindAliyunOSS : L10nKeys::Storage::kindVolcengineTOS;
}

// Leaves the colour unset; recolour supplies it, and has to list each new caption.
QLabel *captionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    return label;
}

} // namespace

StorageSettingsSection::StorageSettingsSection(ConfigStore *configStore, bool showsStatusHints, QWidget *parent)
    : SettingsFormSection(parent), m_store(configStore), m_showsStatusHints(showsStatusHints)
{
    namespace K = L10nKeys::Storage;

    auto *picker = new QWidget(this);
    auto *pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    m_kindLabel = new QLabel(picker);
    pickerRow->addWidget(m_kindLabel);
    pickerRow->addStretch(1);
    for (StorageKind kind : kindOrder) {
        auto *button = new AppButton(QString(), AppButtonStyle::secondary(), picker);
        button->setObjectName(kind == StorageKind::aliyunOSS ? QStringLiteral("storage.aliyun-oss")
                                                             : QStringLiteral("storage.volcengine-tos"));
        // The kind is captured by value because the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            // Changes the choice alone. The OSS and TOS values are stored separately, so switching
            // away and back loses nothing that was entered.
            write([kind](StorageSettings &s) { s.kind = kind; });
        });
        m_segments.append(button);
        pickerRow->addWidget(button);
    }
    addRow(picker);

    using S = StorageSettings;
    const auto oss = StorageKind::aliyunOSS;
    const auto tos = StorageKind::volcengineTOS;
    // Each call ties a field to one setting through a pair of functions that read and write it.
    // The order of the calls is the order on screen and in visibleFields.
    addCredentialRow(oss, K::fieldAccessKeyId, K::fieldAccessKeyIdPlaceholder, false,
                     [](const S &s) { return s.oss.accessKeyId; }, [](S &s, const QString &t) { s.oss.accessKeyId = t; });
    addCredentialRow(oss, K::fieldAccessKeySecret, K::fieldAccessKeySecretPlaceholder, true,
                     [](const S &s) { return s.oss.accessKeySecret; },
                     [](S &s, const QString &t) { s.oss.accessKeySecret = t; });
    addCredentialRow(oss, K::fieldRegionLabel, K::fieldRegionOSSPlaceholder, false,
                     [](const S &s) { return s.oss.region; }, [](S &s, const QString &t) { s.oss.region = t; });
    addCredentialRow(oss, K::fieldBucket, K::fieldBucketPlaceholder, false,
                     [](const S &s) { return s.oss.bucket; }, [](S &s, const QString &t) { s.oss.bucket = t; });
    addCredentialRow(tos, K::fieldAccessKeyId, K::fieldAccessKeyIdPlaceholder, false,
                     [](const S &s) { return s.tos.accessKeyId; }, [](S &s, const QString &t) { s.tos.accessKeyId = t; });
    addCredentialRow(tos, K::fieldSecretAccessKey, K::fieldSecretAccessKeyPlaceholder, true,
                     [](const S &s) { return s.tos.secretAccessKey; },
                     [](S &s, const QString &t) { s.tos.secretAccessKey = t; });
    addCredentialRow(tos, K::fieldRegionLabel, K::fieldRegionTOSPlaceholder, false,
                     [](const S &s) { return s.tos.region; }, [](S &s, const QString &t) { s.tos.region = t; });
    addCredentialRow(tos, K::fieldBucket, K::fieldBucketPlaceholder, false,
                     [](const S &s) { return s.tos.bucket; }, [](S &s, const QString &t) { s.tos.bucket = t; });
    addCredentialRow(tos, K::fieldEndpointLabel, K::fieldEndpointPlaceholder, false,
                     [](const S &s) { return s.tos.endpointOverride; },
                     [](S &s, const QString &t) { s.tos.endpointOverride = t; });

    m_hint = captionLabel(this);
    m_hint->setObjectName(QStringLiteral("storage.missingFields"));
    addRow(m_hint);

    m_advancedToggle = new CollapsibleSectionTitle(QString(), false, this);
    // m_advanced does not exist yet at this point. That works because the action captures this and
    // reads the member when the title is clicked, after the constructor has finished.
    m_advancedToggle->setAction([this](const auto &) {
        m_showsAdvanced = !m_showsAdvanced;
        m_advancedToggle->setExpanded(m_showsAdvanced);
        m_advanced->setVisible(m_showsAdvanced);
    });
    addRow(m_advancedToggle);
    m_advanced = new QWidget(this);
    auto *advancedLayout = new QVBoxLayout(m_advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    auto *presignRow = new QHBoxLayout;
    m_presignLabel = new QLabel(m_advanced);
    m_presign = new NumberInputField(m_advanced);
    m_presign->setIntegerMode(true);
    // In seconds: from five minutes (300) to one day (86400), moving by one minute per step.
    m_presign->setRange(300, 86400);
    m_presign->setStep(60);
    m_presign->setControlWidth(150);
    m_presign->setError(false);
    connect(m_presign, &NumberInputField::valueApplied, this, [this](double value) {
        // The field delivers a double, which is rounded to the nearest second: 899.6 becomes 900,
        // where a plain cast would give 899.
        const qint64 seconds = qint64(std::llround(value));
        write([seconds](StorageSettings &s) { s.presignExpirySeconds = seconds; });
    });
    presignRow->addWidget(m_presignLabel);
    presignRow->addStretch(1);
    presignRow->addWidget(m_presign);
    advancedLayout->addLayout(presignRow);
    m_presignFooter = captionLabel(m_advanced);
    advancedLayout->addWidget(m_presignFooter);
    m_advanced->setVisible(false);
    addRow(m_advanced);

    // The footer of the card: two captions one above the other.
    m_footerText = captionLabel(this);
    m_credentialsFooter = captionLabel(this);
    auto *footer = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(4);
    footerLayout->addWidget(m_footerText);
    footerLayout->addWidget(m_credentialsFooter);
    // Added to the layout directly and not through addRow, so the footer is not treated as a row
    // of the card.
    layout()->addWidget(footer);

    if (m_store)
        connect(m_store, &ConfigStore::storageChanged, this, &StorageSettingsSection::refresh);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &StorageSettingsSection::refresh);
    // Comes last because refresh uses the widgets created above without null checks.
    refresh();
}

// Builds a labelled field for one setting of one provider and records in m_rows what refresh needs
// to fill, translate and show it. The row is created for both providers alike; visibility is
// decided in refresh.
void StorageSettingsSection::addCredentialRow(StorageKind kind, const L10nKey &label, const L10nKey &placeholder,
                                              bool secure, std::function<QString(const StorageSettings &)> read,
                                              std::function<void(StorageSettings &, const QString &)> writeField)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(row);
    title->setTextFormat(Qt::PlainText);
    auto *field = new AppTextField(QString(), secure ? AppTextField::Kind::secure : AppTextField::Kind::text,
                                   AppTextField::Size::regular, row);
    // 260 wide, unless the language's placeholder needs more to be read whole.
    field->setWidthFittingPlaceholder(260);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(field);
    addRow(row);
    // writeField is captured by copy, which must happen before the original is moved into m_rows
    // below.
    connect(field, &AppTextField::textChanged, this, [this, writeField](const QString &text) {
        write([&](StorageSettings &s) { writeField(s, text); });
    });
    // The addresses of the two keys are stored, not copies, so the keys passed in must outlive the
    // section. A temporary key would leave refresh with a dangling pointer.
    m_rows.append({kind, row, title, field, std::move(read), std::move(writeField), &label, &placeholder});
}

// Applies one change to a fresh copy of the stored settings, so the other fields keep their
// current values. Without a store the edit is dropped.
void StorageSettingsSection::write(const std::function<void(StorageSettings &)> &change)
{
    if (!m_store)
        return;
    StorageSettings settings = m_store->storage();
    const StorageSettings before = settings;
    change(settings);
    // Stops the circle of updates: refresh sets a field, the field reports its text, and the
    // change arrives here equal to what is stored. Clicking the provider already chosen ends here
    // too.
    if (settings != before)
        m_store->setStorage(settings);
}

AppButton *StorageSettingsSection::kindSegment(StorageKind kind) const
{
    // The positions follow kindOrder, TOS at 0 and OSS at 1. value() returns null for a position
    // that does not exist.
    return m_segments.value(kind == StorageKind::aliyunOSS ? 1 : 0);
}

// Chooses by the stored kind and not by widget visibility, so the answer is right even while the
// section is off screen. Without a store it takes TOS.
QList<AppTextField *> StorageSettingsSection::visibleFields() const
{
    const StorageKind kind = m_store ? m_store->storage().kind : StorageKind::volcengineTOS;
    QList<AppTextField *> fields;
    for (const Row &row : m_rows)
        if (row.kind == kind)
            fields.append(row.field);
    return fields;
}

// Copies settings and translations into the widgets; without a store, default settings are shown.
// It may run in the middle of typing, since each edit comes back as a change of the store, so it
// must not disturb the field in use.
void StorageSettingsSection::refresh()
{
    namespace K = L10nKeys::Storage;
    const StorageSettings settings = m_store ? m_store->storage() : StorageSettings{};
    setHeader(L10n::text(K::sectionTitle));
    m_kindLabel->setText(L10n::text(K::kindLabel));
    for (int i = 0; i < m_segments.size(); ++i) {
        const StorageKind kind = kindOrder[i];
        m_segments[i]->setText(L10n::text(kindDisplayName(kind)));
        m_segments[i]->setButtonStyle(kind == settings.kind ? AppButtonStyle::primary() : AppButtonStyle::secondary());
    }
    for (const Row &row : m_rows) {
        row.widget->setVisible(row.kind == settings.kind);
        row.label->setText(L10n::text(*row.labelKey));
        row.field->setPlaceholder(L10n::text(*row.placeholderKey));
        row.field->setAccessibleName(row.label->text());
        const QString stored = row.read(settings);
        // Setting equal text again could move the cursor, so a field that already matches is left
        // alone.
        if (row.field->text() != stored)
            row.field->setText(stored);
    }
    // The hint needs both the request made at construction and incomplete settings; its text is
    // left as it was while hidden.
    const bool showHint = m_showsStatusHints && !settings.isConfigured();
    m_hint->setVisible(showHint);
    if (showHint)
        m_hint->setText(L10n::text(K::missingFields, {L10n::list(settings.missingFields())}));
    m_advancedToggle->setTitle(L10n::text(K::advancedTitle));
    m_presignLabel->setText(L10n::text(K::presignTitle));
    m_presign->setSuffix(L10n::text(L10nKeys::Common::seconds));
    // While the user is in the number field, a refresh for another reason, such as a language
    // change, must not replace a half-typed number with the stored one.
    if (!m_presign->isFocused())
        m_presign->setValue(double(settings.presignExpirySeconds));
    m_presignFooter->setText(L10n::text(K::presignFooter));
    m_footerText->setText(L10n::text(K::sectionFooter));
    m_credentialsFooter->setText(L10n::text(K::credentialsFooter));
    recolour();
}

// Sets colours alone, so a palette change needs no new texts and no look at the store.
void StorageSettingsSection::recolour()
{
    Foreground::set(m_hint, Palette::warning());
    Foreground::set(m_advancedToggle, Palette::textSecondary());
    for (QLabel *label : {m_presignFooter, m_footerText, m_credentialsFooter})
        Foreground::set(label, Palette::textSecondary());
}

void StorageSettingsSection::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        recolour();
    SettingsFormSection::changeEvent(event);
}
