#include "Views/Subtitle/SubtitleActions.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/ConfigStore.h"
#include "Stores/SubtitleStore.h"
#include "Stores/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "Stores/VideoStore.h"
#include "Views/Subtitle/CopyFeedbackCapsule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

AppButtonStyle iconStyle()
{
    AppButtonStyle style = AppButtonStyle::quiet();
    style.shape = ButtonShape::icon;
    return style;
}

} // namespace

SubtitleActions::SubtitleActions(SubtitlePanelEnvironment environment, bool compact, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_compact(compact)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_onlySegment = new AppButton(QString(), iconStyle(), this);
    m_onlySegment->setToolTip(L10n::text(L10nKeys::SubtitleActions::onlyCurrentSegmentHelp));
    m_onlySegment->setAccessibleName(L10n::text(L10nKeys::SubtitleActions::onlyCurrentSegment));
    connect(m_onlySegment, &AppButton::clicked, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->setOnlySegmentSubtitle(!m_env.subtitleStore->overlayStyle().onlySegmentSubtitle);
    });
    m_visibility = new AppButton(QString(), iconStyle(), this);
    m_visibility->setToolTip(L10n::text(L10nKeys::SubtitleActions::visibilityHelp));
    connect(m_visibility, &AppButton::clicked, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleVisible(!m_env.subtitleStore->overlayStyle().subtitleVisible);
    });

    m_exportMenu = new QMenu(this);
    m_export = new AppButton(L10n::text(L10nKeys::SubtitleActions::export_), AppButtonStyle::secondary(), this);
    m_export->setSystemImage(QStringLiteral("square.and.arrow.up"));
    m_export->setToolTip(L10n::text(L10nKeys::SubtitleActions::exportHelp));
    connect(m_export, &AppButton::clicked, this, [this] {
        m_exportMenu->clear();
        fillExportMenu(m_exportMenu);
        m_exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
    });

    m_moreMenu = new QMenu(this);
    m_more = new AppButton(QString(), iconStyle(), this);
    m_more->setSystemImage(QStringLiteral("ellipsis"));
    m_more->setToolTip(L10n::text(L10nKeys::SubtitleActions::moreHelp));
    m_more->setAccessibleName(L10n::text(L10nKeys::SubtitleActions::moreHelp));
    connect(m_more, &AppButton::clicked, this, [this] {
        rebuildMoreMenu();
        m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });

    for (AppButton *b : {m_onlySegment, m_visibility, m_export, m_more}) {
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }

    m_feedback = new CopyFeedbackCapsule(this);

    if (SubtitleStore *store = m_env.subtitleStore) {
        for (auto signal : {&SubtitleStore::subtitleDocumentChanged, &SubtitleStore::overlayStyleChanged,
                            &SubtitleStore::subtitleFileExistsChanged})
            connect(store, signal, this, &SubtitleActions::refresh);
    }
    if (m_env.videoStore)
        connect(m_env.videoStore, &VideoStore::videoPathChanged, this, &SubtitleActions::refresh);
    rebuildMoreMenu();
    refresh();
}

bool SubtitleActions::hasSubtitles() const
{
    return m_env.subtitleStore && m_env.subtitleStore->subtitleDocument() &&
           !m_env.subtitleStore->subtitleDocument()->cues.empty();
}

void SubtitleActions::refresh()
{
    const bool hasVideo = m_env.videoStore && !m_env.videoStore->videoPath().isEmpty();
    const bool cues = hasSubtitles();
    const SubtitleSettings style = m_env.subtitleStore ? m_env.subtitleStore->overlayStyle() : SubtitleSettings{};
    m_onlySegment->setVisible(hasVideo && cues);
    m_visibility->setVisible(hasVideo && cues);
    m_export->setVisible(hasVideo && cues && !m_compact);
    m_more->setVisible(hasVideo);

    m_onlySegment->setSystemImage(style.onlySegmentSubtitle ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                                            : QStringLiteral("line.3.horizontal.decrease.circle"));
    AppButtonStyle onlyStyle = iconStyle();
    if (style.onlySegmentSubtitle)
        onlyStyle.tint = Palette::active();
    m_onlySegment->setButtonStyle(onlyStyle);
    m_visibility->setSystemImage(style.subtitleVisible ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
    AppButtonStyle visibleStyle = iconStyle();
    if (!style.subtitleVisible)
        visibleStyle.tint = Palette::textTertiary();
    m_visibility->setButtonStyle(visibleStyle);
    m_visibility->setAccessibleName(L10n::text(style.subtitleVisible ? L10nKeys::SubtitleActions::visibilityHide
                                                                     : L10nKeys::SubtitleActions::visibilityShow));
    // Without a video every button above is hidden. The toolbar leaves its own
    // visibility to its host: showing itself here brought the portrait
    // section's copy out of hiding while the landscape layout parks it.
}

void SubtitleActions::fillExportMenu(QMenu *menu)
{
    QAction *file = menu->addAction(L10n::text(L10nKeys::SubtitleActions::exportFile));
    connect(file, &QAction::triggered, this,
            [this] { SubtitleUICommands::beginExport(m_env.subtitleStore, m_env.toastStore); });
    menu->addSeparator();
    QAction *text = menu->addAction(L10n::text(L10nKeys::SubtitleActions::copyTextOnly));
    connect(text, &QAction::triggered, this, [this] { copyToClipboard(false); });
    m_copySpeaker = nullptr;
    const auto &document = m_env.subtitleStore ? m_env.subtitleStore->subtitleDocument() : std::nullopt;
    if (document && document->capabilities.speaker) {
        m_copySpeaker = menu->addAction(L10n::text(L10nKeys::SubtitleActions::copyWithSpeaker));
        connect(m_copySpeaker, &QAction::triggered, this, [this] { copyToClipboard(true); });
    }
}

void SubtitleActions::rebuildMoreMenu()
{
    m_moreMenu->clear();
    const bool hasVideo = m_env.videoStore && !m_env.videoStore->videoPath().isEmpty();
    if (m_compact && hasSubtitles()) {
        QMenu *sub = m_moreMenu->addMenu(L10n::text(L10nKeys::SubtitleActions::export_));
        fillExportMenu(sub);
        m_moreMenu->addSeparator();
    }
    m_import = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::importFile));
    m_import->setEnabled(hasVideo);
    connect(m_import, &QAction::triggered, this, [this] {
        QCoro::Task<void> importing =
            SubtitleUICommands::beginImport(m_env.subtitleStore, m_env.fileDialogs, m_env.toastStore);
        Q_UNUSED(importing);
    });
    m_reload = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::reload));
    m_reload->setEnabled(m_env.subtitleStore && m_env.subtitleStore->subtitleFileExists() &&
                         !m_env.subtitleStore->isRecognizing());
    connect(m_reload, &QAction::triggered, this, [this] {
        if (!m_env.subtitleStore)
            return;
        QCoro::Task<void> loading = m_env.subtitleStore->loadSubtitles();
        Q_UNUSED(loading);
    });
}

void SubtitleActions::copyToClipboard(bool withSpeaker)
{
    if (!m_env.subtitleStore)
        return;
    if (!m_env.subtitleStore->copySubtitlesToClipboard(withSpeaker ? SubtitleCopyMode::withSpeaker
                                                                   : SubtitleCopyMode::textOnly))
        return;
    showFeedback(L10n::text(withSpeaker ? L10nKeys::SubtitleActions::copyDoneSpeaker
                                        : L10nKeys::SubtitleActions::copyDoneText));
}

void SubtitleActions::showFeedback(const QString &message)
{
    m_feedback->present(message);
    // Each copy's own timer takes away whatever shows when it runs out.
    const QPointer<CopyFeedbackCapsule> capsule(m_feedback);
    QTimer::singleShot(kFeedbackMs, this, [capsule] {
        if (capsule)
            capsule->dismiss();
    });
}
