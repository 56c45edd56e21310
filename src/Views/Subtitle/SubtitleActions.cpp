/*
 * Builds the row of subtitle buttons with their two menus and keeps it in step with the subtitle
 * and video stores. The toggles hold no state of their own: a click writes to the store, and the
 * store's change signal comes back through refresh(), which works out visibility, icons and texts
 * afresh. The menus are filled again just before they pop up, so their entries fit that moment.
 * The recognition capsule's step text is kept apart from the button and is put on it only when the
 * toolbar is wide enough, which ties the size hints, resizeEvent() and refreshRecognition()
 * together. Opening a pop-over closes the one before it.
 */
#include "Views/Subtitle/SubtitleActions.h"

#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Localization/L10nKeys/Task.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Subtitle/CopyFeedbackCapsule.h"
#include "Views/Subtitle/SubtitleControlPanel.h"
#include "Views/Subtitle/SubtitleInfoPopover.h"
#include "Views/Video/PlayerPopover.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <cmath>

namespace {

AppButtonStyle iconStyle()
{
    AppButtonStyle style = AppButtonStyle::quiet();
    style.shape = ButtonShape::icon;
    return style;
}

} // namespace

// The order matters at the end: retranslate() runs refresh(), which uses the buttons without null
// checks (only m_recognize may be null), so both must come after the buttons have been made.
SubtitleActions::SubtitleActions(SubtitlePanelEnvironment environment, bool compact, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_compact(compact)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_onlySegment = new AppButton(QString(), iconStyle(), this);
    // Writes the opposite of what the store holds now, not of what the icon shows; the icon
    // follows when overlayStyleChanged brings refresh() round.
    connect(m_onlySegment, &AppButton::clicked, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->setOnlySegmentSubtitle(!m_env.subtitleStore->overlayStyle().onlySegmentSubtitle);
    });
    m_visibility = new AppButton(QString(), iconStyle(), this);
    connect(m_visibility, &AppButton::clicked, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleVisible(!m_env.subtitleStore->overlayStyle().subtitleVisible);
    });

    m_exportMenu = new QMenu(this);
    m_export = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_export->setSystemImage(QStringLiteral("square.and.arrow.up"));
    connect(m_export, &AppButton::clicked, this, [this] {
        // Filled at each click because the entries depend on the loaded document: the copy with
        // speakers is offered only when the document has them. clear() also deletes the old
        // actions, and their connections go with them.
        m_exportMenu->clear();
        fillExportMenu(m_exportMenu);
        m_exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
    });

    m_moreMenu = new QMenu(this);
    m_more = new AppButton(QString(), iconStyle(), this);
    m_more->setSystemImage(QStringLiteral("ellipsis"));
    connect(m_more, &AppButton::clicked, this, [this] {
        rebuildMoreMenu();
        m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });

    // Without a callback there is no recognise button at all, so m_recognize stays null for the
    // toolbar's whole life and later code has to check it.
    if (m_env.requestRecognition) {
        m_recognize = new AppButton(QString(), AppButtonStyle::secondary(), this);
        connect(m_recognize, &AppButton::clicked, this, [this] {
            if (m_env.requestRecognition)
                m_env.requestRecognition(window());
        });
    }
    m_progress = new AppButton(QString(), AppButtonStyle::quiet(), this);
    m_progress->setSystemImage(QStringLiteral("waveform"));
    // The spinner is set once and stays on; refreshRecognition() starts and ends the display by
    // showing and hiding the whole button.
    m_progress->setLoading(true);
    connect(m_progress, &AppButton::clicked, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->revealLogDialog();
    });

    // The order in this list is the order from left to right. Hidden buttons take no room in the
    // layout, so the row closes up around whichever ones refresh() shows.
    for (AppButton *b : {m_recognize, m_progress, m_onlySegment, m_visibility, m_export, m_more}) {
        if (!b)
            continue;
        // A click on the toolbar must not pull the keyboard focus away from the widget that has
        // it.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }

    m_feedback = new CopyFeedbackCapsule(this);

    // The loop variable has one type, so only signals with the same signature can stand in this
    // list; one with other arguments needs a connect of its own.
    if (SubtitleStore *store = m_env.subtitleStore) {
        for (auto signal : {&SubtitleStore::subtitleDocumentChanged, &SubtitleStore::overlayStyleChanged,
                            &SubtitleStore::subtitleFileExistsChanged, &SubtitleStore::subtitleLoadErrorChanged,
                            &SubtitleStore::recognizingChanged, &SubtitleStore::subtitleLogsChanged})
            connect(store, signal, this, &SubtitleActions::refresh);
    }
    if (m_env.videoStore)
        connect(m_env.videoStore, &VideoStore::videoPathChanged, this, &SubtitleActions::refresh);
    // The toolbar outlives language switches: its fixed texts follow them.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SubtitleActions::retranslate);
    // Filled once before any click, so that importAction(), reloadAction() and the other accessors
    // return an action from the start.
    rebuildMoreMenu();
    retranslate();
}

// Sets only the texts that do not depend on state. The menus are left out because their entries
// are made anew, in the language of the moment, each time they open.
void SubtitleActions::retranslate()
{
    m_onlySegment->setToolTip(L10n::text(L10nKeys::SubtitleActions::onlyCurrentSegmentHelp));
    m_onlySegment->setAccessibleName(L10n::text(L10nKeys::SubtitleActions::onlyCurrentSegment));
    m_visibility->setToolTip(L10n::text(L10nKeys::SubtitleActions::visibilityHelp));
    m_export->setText(L10n::text(L10nKeys::SubtitleActions::export_));
    m_export->setToolTip(L10n::text(L10nKeys::SubtitleActions::exportHelp));
    m_more->setToolTip(L10n::text(L10nKeys::SubtitleActions::moreHelp));
    m_more->setAccessibleName(L10n::text(L10nKeys::SubtitleActions::moreHelp));
    m_progress->setToolTip(L10n::text(L10nKeys::SubtitleActions::logHelp));
    refresh(); // the texts that depend on the state
}

// A document that loaded but holds no cues counts as no subtitles here; code that only needs a
// document asks the store for it directly.
bool SubtitleActions::hasSubtitles() const
{
    return m_env.subtitleStore && m_env.subtitleStore->subtitleDocument() &&
           !m_env.subtitleStore->subtitleDocument()->cues.empty();
}

// Takes everything from the stores and nothing from the signal that called it, so it can run at
// any time and any number of times. Without a subtitle store the default style is used, which does
// not show, since the two toggles are hidden then.
void SubtitleActions::refresh()
{
    const bool hasVideo = m_env.videoStore && !m_env.videoStore->videoPath().isEmpty();
    const bool cues = hasSubtitles();
    const SubtitleSettings style = m_env.subtitleStore ? m_env.subtitleStore->overlayStyle() : SubtitleSettings{};
    m_onlySegment->setVisible(hasVideo && cues);
    m_visibility->setVisible(hasVideo && cues);
    // The compact form never shows this button; rebuildMoreMenu() puts the same entries into the
    // more menu instead.
    m_export->setVisible(hasVideo && cues && !m_compact);
    m_more->setVisible(hasVideo);
    refreshRecognition(hasVideo, cues);

    m_onlySegment->setSystemImage(style.onlySegmentSubtitle ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                                            : QStringLiteral("line.3.horizontal.decrease.circle"));
    // Starts from a fresh style each time, so the tint is gone again as soon as the toggle is off.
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
    // Without a video every control is hidden. The toolbar never shows or
    // hides itself: the layout that places it decides that, and a toolbar in
    // a slot not in use (the portrait header in the landscape layout) must
    // stay hidden whatever happens to the video.
}

// Capsule and recognise button exclude each other: a running recognition shows the capsule, with
// or without cues, and the button appears only when nothing runs and there are no cues. Expects
// the two flags as refresh() has just worked them out.
void SubtitleActions::refreshRecognition(bool hasVideo, bool cues)
{
    SubtitleStore *store = m_env.subtitleStore;
    const bool recognizing = hasVideo && store && store->isRecognizing();
    m_progress->setVisible(recognizing);
    if (recognizing) {
        // A step is shown only with a known total: 3 of 5 gives the text with both numbers, while
        // 3 of 0, or no step at all, gives the general text for a running recognition.
        const auto step = store->lastLogStep();
        const QString text = step && step->second > 0
                                 ? L10n::text(L10nKeys::Task::subtitleStep, {qint64(step->first), qint64(step->second)})
                                 : L10n::text(L10nKeys::Task::subtitleRunning);
        // The compact form beside the cues keeps only the spinner.
        const QString shown = m_compact && cues ? QString() : text;
        // The accessible name keeps the full text even when the capsule shows no more than its
        // spinner.
        m_progress->setAccessibleName(text);
        // sizeHint() depends on m_progressText, so the layout has to be told when the text
        // changes; otherwise it would keep handing out the old width.
        if (shown != m_progressText) {
            m_progressText = shown;
            updateGeometry();
        }
        fitProgressText();
    } else {
        m_progressText.clear();
    }
    if (!m_recognize)
        return;
    m_recognize->setVisible(hasVideo && !recognizing && !cues);
    // Nothing shown yet (no file, or not loaded without an error): recognise;
    // a file that failed to load or holds no cues: recognise again.
    const bool again = store && (store->subtitleDocument() || store->subtitleLoadError());
    m_recognize->setText(L10n::text(again ? L10nKeys::SubtitleActions::rerecognize : L10nKeys::SubtitleActions::recognize));
    m_recognize->setSystemImage(again ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("waveform.and.mic"));
    m_recognize->setToolTip(
        L10n::text(again ? L10nKeys::SubtitleActions::rerecognizeHelp : L10nKeys::SubtitleActions::recognizeHelp));
}

// Both parts are rounded up, so the text is not cut by a fraction of a pixel: a text 61.3 wide
// with a gap of 6 would give 62 + 6 = 68. isHidden() looks at the capsule's own flag, so the
// result is right even before the toolbar itself is on screen.
int SubtitleActions::progressTextExtra() const
{
    if (m_progressText.isEmpty() || m_progress->isHidden())
        return 0;
    const AppButtonStyle &style = m_progress->buttonStyle();
    return int(std::ceil(QFontMetricsF(AppButton::labelFont(style)).horizontalAdvance(m_progressText))) +
           int(std::ceil(ButtonMetrics::gap(style.size)));
}

// Gives the width with the step text, whether or not the button carries it now. If the row needs
// 200 without the text and the text takes 68, the answer is 268 both ways. fitProgressText()
// compares the width with this value, so it must not change with the outcome of that comparison,
// or the text would flicker on and off.
QSize SubtitleActions::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    if (m_progress->text().isEmpty())
        size.rwidth() += progressTextExtra();
    return size;
}

// The mirror image of sizeHint(): the width without the step text, 200 in the same example, even
// while the button shows it. Otherwise a layout could not make the toolbar narrower once the text
// had appeared.
QSize SubtitleActions::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    if (!m_progress->text().isEmpty())
        size.rwidth() -= progressTextExtra();
    return size;
}

void SubtitleActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitProgressText();
}

// All or nothing: with a hint of 268 a width of 268 shows the text and 267 leaves the spinner
// alone. A text that is already there is not set again, since this also runs from resizeEvent().
void SubtitleActions::fitProgressText()
{
    // A toolbar on its own grows to fit; one in a panel gets what the panel spares.
    const bool room = isWindow() || width() >= sizeHint().width();
    const QString text = room ? m_progressText : QString();
    if (m_progress->text() != text)
        m_progress->setText(text);
}

// Serves both the export button's menu and the submenu of the compact form. It only appends, so
// the caller has to pass an empty menu.
void SubtitleActions::fillExportMenu(QMenu *menu)
{
    QAction *file = menu->addAction(L10n::text(L10nKeys::SubtitleActions::exportFile));
    connect(file, &QAction::triggered, this,
            [this] { SubtitleUICommands::beginExport(m_env.subtitleStore, m_env.toastStore); });
    menu->addSeparator();
    QAction *text = menu->addAction(L10n::text(L10nKeys::SubtitleActions::copyTextOnly));
    connect(text, &QAction::triggered, this, [this] { copyToClipboard(false); });
    // The action kept from an earlier fill may already be deleted, so the pointer is reset first;
    // it stays null when the document has no speakers.
    m_copySpeaker = nullptr;
    const auto &document = m_env.subtitleStore ? m_env.subtitleStore->subtitleDocument() : std::nullopt;
    if (document && document->capabilities.speaker) {
        m_copySpeaker = menu->addAction(L10n::text(L10nKeys::SubtitleActions::copyWithSpeaker));
        connect(m_copySpeaker, &QAction::triggered, this, [this] { copyToClipboard(true); });
    }
}

// Deletes the old actions and stores new ones in the members, so a pointer taken from an accessor
// holds only until the next rebuild. Enabled states are set here alone; a change in a store while
// the menu is open shows at the next opening.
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
        // The click does not wait for the import: a QCoro task starts at once and runs on after
        // its handle has gone.
        QCoro::Task<void> importing =
            SubtitleUICommands::beginImport(m_env.subtitleStore, m_env.fileDialogs, m_env.toastStore);
        Q_UNUSED(importing);
    });
    m_manual = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::manual));
    m_manual->setEnabled(hasVideo);
    connect(m_manual, &QAction::triggered, this,
            [this] { SubtitleUICommands::openManualRecognition(m_env.subtitleStore, m_env.toastStore); });
    m_reload = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::reload));
    // Needs a subtitle file and no running recognition; an open video alone is not enough.
    m_reload->setEnabled(m_env.subtitleStore && m_env.subtitleStore->subtitleFileExists() &&
                         !m_env.subtitleStore->isRecognizing());
    connect(m_reload, &QAction::triggered, this, [this] {
        if (!m_env.subtitleStore)
            return;
        QCoro::Task<void> loading = m_env.subtitleStore->loadSubtitles();
        Q_UNUSED(loading);
    });
    m_moreMenu->addSeparator();
    m_style = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::style));
    // The style entry needs cues, the information entry below only a document: for a loaded
    // document without cues the first is greyed out and the second can still be opened.
    m_style->setEnabled(hasSubtitles());
    connect(m_style, &QAction::triggered, this, [this] { openPopover(ActionPopover::style); });
    m_info = m_moreMenu->addAction(L10n::text(L10nKeys::SubtitleActions::info));
    m_info->setEnabled(m_env.subtitleStore && m_env.subtitleStore->subtitleDocument());
    connect(m_info, &QAction::triggered, this, [this] { openPopover(ActionPopover::info); });
}

QWidget *SubtitleActions::popoverContent() const
{
    return m_popoverContent;
}

// Builds a new pop-over at each call, so nothing carries over from the last opening.
void SubtitleActions::openPopover(ActionPopover which)
{
    if (m_popover)
        m_popover->close();
    QWidget *content = nullptr;
    int padding = 0;
    if (which == ActionPopover::style) {
        auto *panel = new SubtitleControlPanel(m_env, {true, false, false});
        // The padding is added round the panel, so the panel gets 260 - 2 * 12 = 236 and the
        // pop-over comes out 260 wide.
        panel->setFixedWidth(kStylePopoverWidth - 2 * kStylePopoverPadding);
        content = panel;
        padding = kStylePopoverPadding;
    } else {
        const auto &document = m_env.subtitleStore ? m_env.subtitleStore->subtitleDocument() : std::nullopt;
        auto *info = new SubtitleInfoPopover(document ? &*document : nullptr);
        // It shows the document of the moment; one that goes leaves it empty.
        if (m_env.subtitleStore)
            connect(m_env.subtitleStore, &SubtitleStore::subtitleDocumentChanged, info, [this, info] {
                // The information widget is the receiver of this connection, which therefore ends
                // with it: a document that changes after the pop-over has gone reaches no deleted
                // widget.
                const auto &now = m_env.subtitleStore->subtitleDocument();
                info->setDocument(now ? &*now : nullptr);
                if (m_popover)
                    m_popover->adjustSize();
            });
        content = info;
    }
    auto *popover = new PlayerPopover(content, padding, this);
    // The pop-over deletes itself when closed, and the QPointer members then turn null by
    // themselves.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover = popover;
    m_popoverContent = content;
    m_activePopover = which;
    connect(popover, &PlayerPopover::closed, this, [this, popover] {
        // When one pop-over replaces another, the old one may report its closing after the new one
        // has been stored; without this check it would wipe the state of the new one.
        if (m_popover == popover) {
            m_activePopover.reset();
            m_popoverContent = nullptr;
        }
    });
    popover->showAt(m_more);
}

void SubtitleActions::copyToClipboard(bool withSpeaker)
{
    if (!m_env.subtitleStore)
        return;
    // When the store reports that nothing was copied, no confirmation appears.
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
    // With copies at 0 and 1000 ms the first timer ends at 1500 ms, so the second message shows
    // for 500 ms. Having the toolbar as context drops the call if the toolbar is destroyed first.
    QTimer::singleShot(kFeedbackMs, this, [capsule] {
        if (capsule)
            capsule->dismiss();
    });
}
