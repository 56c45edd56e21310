#pragma once

#include "Models/RecognitionBackend.h"
#include "Services/Speech/AppleSpeechSupport.h"

#include "Views/Export/ExportSegmented.h"

#include <QComboBox>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivitySpinner;
class BatchActivity;
class CloudAccountStore;
class ConfigStore;
class QLabel;
class QVBoxLayout;
class RecognitionBackendCard;
class SettingsForm;
class SettingsFormSection;
class SubtitleService;

// The recognition settings page: the choice of back end (cloud, Doubao with
// the user's own bucket, on-device), then what the chosen one needs — the
// Doubao guide, API key and storage sections, or the recognition language —
// and the upload audio quality of the two remote back ends. Every value lives
// in the configuration store. While a recognition or a batch runs the back
// end and the language cannot change: the cards are disabled and the footer
// says why. The on-device check looks at the disk, so it runs on a worker
// thread while the page shows that it is checking.
class RecognitionSettingsView : public QWidget
{
    Q_OBJECT

public:
    struct Sources {
        ConfigStore *configStore = nullptr;
        // The running recognition; null: never locked by one.
        SubtitleService *subtitleService = nullptr;
        // The batch run; null until the batch store exists.
        BatchActivity *batchActivity = nullptr;
        // Opens an auxiliary window by id (the setup guide); null: no guide button.
        std::function<void(const QString &windowId)> openWindow = nullptr;
        // The on-device languages and their models; null: no languages beyond the
        // stored one and no model status.
        const AppleSpeechSupport *speechSupport = nullptr;
        // Measures a ready model's size; null: the shared measurer.
        std::function<QCoro::Task<std::optional<qint64>>(QString locale)> modelSize = nullptr;
        // The cloud account and prices; null: no cloud account section.
        CloudAccountStore *cloudAccountStore = nullptr;
        // Runs one on-device availability check (never on the interface thread:
        // it reads the model folders); null: on a worker of the shared pool.
        std::function<QFuture<AppleSpeechSupport::AvailabilityCheck>(AppleSpeechSupport::AvailabilityQuery)>
            checkAvailability = nullptr;
    };

    explicit RecognitionSettingsView(Sources sources, QWidget *parent = nullptr);

    bool isRecognitionLocked() const;
    RecognitionBackendCard *backendCard(RecognitionBackend backend) const { return m_cards.value(int(backend)); }
    // Names of the sections on screen, in order: "backend", "guide", "apiKey",
    // "storage", "audioQuality", "language", "notes".
    QStringList shownSections() const;
    bool showsLockLabel() const;
    // The warning that typed keys are kept only until quit (no keyring) is on screen.
    bool showsKeyringNote() const;
    QComboBox *languagePicker() const { return m_languagePicker; }
    ExportSegmented *audioQualityPicker() const { return m_audioQuality; }
    // The on-device status line as shown; empty when none.
    QString availabilityText() const;
    // An on-device check runs: the status line shows the spinner and the checking text.
    bool isCheckingAvailability() const { return m_checkingAvailability; }
    // The on-device languages are still being looked up (by the same check, on
    // its worker): the picker offers only "follow the system" and the stored
    // language meanwhile.
    bool isListingLanguages() const { return m_sources.speechSupport && !m_localeOptions; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void choose(RecognitionBackend backend);
    void rebuildBody();
    void refreshLock();
    void refreshKeyringNote();
    void refreshLanguagePicker();
    void retranslate();
    void refreshAvailability();
    void showAvailability(int request, const AppleSpeechSupport::AvailabilityCheck &check);
    void addAudioQualitySection();
    void addLanguageSections();

    Sources m_sources;
    SettingsForm *m_form = nullptr;
    SettingsFormSection *m_backendSection = nullptr;
    QWidget *m_lockRow = nullptr;
    QLabel *m_lockText = nullptr;
    QLabel *m_keyringNote = nullptr;
    QLabel *m_lockIcon = nullptr;
    QLabel *m_backendFooter = nullptr;
    QHash<int, RecognitionBackendCard *> m_cards;
    // The sections that follow the back end; rebuilt when it changes.
    QList<QPointer<QWidget>> m_body;
    QStringList m_bodyNames;
    RecognitionBackend m_shownBackend = RecognitionBackend::doubao;
    QPointer<QComboBox> m_languagePicker;
    QPointer<ExportSegmented> m_audioQuality;
    bool m_audioAdvancedOpen = false;
    QPointer<QLabel> m_availabilityIcon;
    QPointer<QLabel> m_availabilityText;
    QPointer<ActivitySpinner> m_availabilitySpinner;
    // Numbers the availability checks: a late answer or size measurement of an
    // older check, or of a language section since rebuilt, is dropped.
    int m_availabilityRequest = 0;
    bool m_checkingAvailability = false;
    // The language of the last check: other changes of the recognition settings start none.
    std::optional<QString> m_checkedLanguage;
    // The languages the picker offers, once a check has listed them.
    std::optional<std::vector<SpeechLocaleOption>> m_localeOptions;
};
