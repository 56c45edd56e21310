#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Cloud/StorageSettings.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QList>
#include <QPointer>

#include <functional>

class AppButton;
class AppTextField;
class CollapsibleSectionTitle;
class ConfigStore;
class NumberInputField;
class QLabel;

// The object storage of the Doubao path: a choice of service, that service's
// credential rows (each edit written through to the configuration store as
// typed, secrets masked), a hint naming the required fields still empty, and
// a folded group with the lifetime of presigned links. It never contacts a
// storage service.
class StorageSettingsSection : public SettingsFormSection
{
    Q_OBJECT

public:
    StorageSettingsSection(ConfigStore *configStore, bool showsStatusHints, QWidget *parent = nullptr);

    AppButton *kindSegment(StorageKind kind) const;
    // The rows of the chosen service, in order.
    QList<AppTextField *> visibleFields() const;
    QLabel *missingHint() const { return m_hint; }
    CollapsibleSectionTitle *advancedToggle() const { return m_advancedToggle; }
    QWidget *advancedContent() const { return m_advanced; }
    NumberInputField *presignField() const { return m_presign; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        StorageKind kind;
        QWidget *widget;
        QLabel *label;
        AppTextField *field;
        std::function<QString(const StorageSettings &)> read;
        std::function<void(StorageSettings &, const QString &)> write;
        const L10nKey *labelKey;
        const L10nKey *placeholderKey;
    };

    void addCredentialRow(StorageKind kind, const L10nKey &label, const L10nKey &placeholder, bool secure,
                          std::function<QString(const StorageSettings &)> read,
                          std::function<void(StorageSettings &, const QString &)> write);
    void write(const std::function<void(StorageSettings &)> &change);
    void refresh();
    void recolour();

    QPointer<ConfigStore> m_store;
    bool m_showsStatusHints;
    bool m_showsAdvanced = false;
    QLabel *m_kindLabel = nullptr;
    QList<AppButton *> m_segments;
    QList<Row> m_rows;
    QLabel *m_hint = nullptr;
    CollapsibleSectionTitle *m_advancedToggle = nullptr;
    QWidget *m_advanced = nullptr;
    QLabel *m_presignLabel = nullptr;
    NumberInputField *m_presign = nullptr;
    QLabel *m_presignFooter = nullptr;
    QLabel *m_footerText = nullptr;
    QLabel *m_credentialsFooter = nullptr;
};
