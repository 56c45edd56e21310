/*
 * Lays out the main window's top row once, in the constructor, and afterwards only updates that
 * same set of widgets. A click goes to a store, a menu or the window opener; the buttons do not
 * change their own look, because the store's change signal comes back to a follow or rebuild
 * method that reads the new value. A language change runs through retranslate, which measures the
 * open button again and calls those methods whose texts contain localized words. Width is a
 * separate path: layout requests and resizes both end in fitItems, which drops or restores two
 * texts.
 */
#include "Views/App/HeaderToolbar.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/TintedCapsuleButton.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Menu.h"
#include "Localization/L10nKeys/Root.h"
#include "Models/LocalizedDomain.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Desktop/FileRevealer.h"
#include "Stores/BackgroundTasks.h"
#include "Stores/BatchActivity.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/BackgroundTaskIndicator.h"
#include "Views/App/ProxyVideoControl.h"
#include "Views/App/VideoPathButton.h"
#include "Views/Video/VideoInfoTooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Margins and spacing are part of the layout's minimum width, so raising them makes fitItems drop
// texts at a wider toolbar.
constexpr int kSpacing = 12;
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 10;

// Makes a button without text or tooltip, so whoever adds one must also name it in retranslate or
// a follow method, or it stays unnamed for assistive tools. NoFocus keeps a click from taking the
// keyboard away from the player.
AppButton *quietIconButton(const QString &systemImage, QWidget *parent)
{
    auto *button = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), parent);
    button->setSystemImage(systemImage);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A menu line in the secondary text style that cannot be chosen.
// Menu texts treat "&" as a mnemonic mark; names of files and presets are shown as they are.
QString menuText(const QString &plain)
{
    // Works on a copy because replace changes the string in place. A file called "A&B.mp4" goes in
    // as "A&&B.mp4" and the menu shows "A&B.mp4" again; left as it was, the ampersand would vanish
    // and underline the B.
    QString escaped = plain;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Adds a line that informs but cannot be picked: a disabled action is greyed and does not trigger.
// Callers pass localized phrases here, not file names, so the text is not escaped.
void addNote(QMenu *menu, const QString &text)
{
    QAction *note = menu->addAction(text);
    note->setEnabled(false);
}

} // namespace

// The video store and the config store are required, since they are used without a null check here
// and in the follow methods. The click handlers hold plain store pointers, so the stores must
// outlive the toolbar.
HeaderToolbar::HeaderToolbar(const Sources &sources, WindowOpener openWindow, QWidget *parent)
    : QWidget(parent)
    , m_sources(sources)
    , m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("headerToolbar"));
    VideoStore *videoStore = sources.videoStore;
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    m_row->setSpacing(kSpacing);

    // Closing the video goes through the recognition's cancel question when one runs.
    m_home = quietIconButton(QStringLiteral("house"), this);
    // The close function is copied into the handler, so the caller's Sources object may go away
    // after construction. An empty function means the store closes the video directly.
    connect(m_home, &QAbstractButton::clicked, this, [videoStore, close = sources.closeVideo] {
        if (close)
            close();
        else
            videoStore->closeVideo();
    });
    m_row->addWidget(m_home);

    m_openVideo = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_openVideo->setSystemImage(QStringLiteral("film"));
    m_openVideo->setFocusPolicy(Qt::NoFocus);
    connect(m_openVideo, &QAbstractButton::clicked, this, [videoStore] { videoStore->selectVideoFile(); });
    m_row->addWidget(m_openVideo);

    m_path = new VideoPathButton(this);
    m_path->setFocusPolicy(Qt::NoFocus);
    // The path is read at the moment of the click, so the handler needs no update when another
    // video is opened.
    connect(m_path, &QAbstractButton::clicked, this, [videoStore] { FileRevealer::reveal(videoStore->videoPath()); });
    // Its natural width while there is room (the gap after the switcher takes
    // the rest); the path gives way first when the row is short of room.
    m_row->addWidget(m_path);

    m_videoInfo = new VideoInfoTooltip(videoStore, this);
    m_row->addWidget(m_videoInfo);

    m_switcher = quietIconButton(QStringLiteral("rectangle.stack"), this);
    // This menu object lives as long as the toolbar and is cleared and refilled in place, so the
    // click handler can keep pointing at it.
    m_switcherMenu = new QMenu(this);
    connect(m_switcher, &QAbstractButton::clicked, this, [this] { popUp(m_switcherMenu, m_switcher); });
    m_row->addWidget(m_switcher);

    // The stretch pushes what follows to the right edge. It is a layout item without a widget,
    // which is why shownItems tests for null.
    m_row->addStretch(1);

    m_speed = new TintedCapsuleButton(this);
    m_speed->setSystemImage(QStringLiteral("speedometer"));
    // The tint is given as a function, not as a fixed colour, so the palette is read at the time
    // of the call.
    m_speed->setTint([] { return Palette::active(); });
    m_speed->setFocusPolicy(Qt::NoFocus);
    m_speedMenu = new QMenu(this);
    connect(m_speed, &QAbstractButton::clicked, this, [this] { popUp(m_speedMenu, m_speed); });
    m_row->addWidget(m_speed);

    // The task model is made first because the indicator reads from it. Any of its three sources
    // may be null.
    m_backgroundTasks = new BackgroundTasks(sources.proxyTask, sources.batch, sources.recognition, this);
    m_tasks = new BackgroundTaskIndicator(m_backgroundTasks, this);
    m_row->addWidget(m_tasks);

    // Starts without an icon; followAppearance supplies it along with the tooltip before the
    // constructor ends.
    m_appearance = quietIconButton(QString(), this);
    ConfigStore *configStore = sources.configStore;
    connect(m_appearance, &QAbstractButton::clicked, this, [configStore] {
        configStore->setAppearance(AppearanceModes::nextInToggleCycle(configStore->appearance()));
    });
    m_row->addWidget(m_appearance);

    // Without a batch store the click stays unconnected, and followVideo keeps the button hidden.
    m_batchButton = quietIconButton(QStringLiteral("square.stack.3d.up"), this);
    if (BatchActivity *batch = sources.batch)
        connect(m_batchButton, &QAbstractButton::clicked, this, [batch] { batch->open(); });
    m_row->addWidget(m_batchButton);

    m_proxy = new ProxyVideoControl(videoStore, sources.proxyRequester, sources.batch, sources.toastStore, this);
    m_row->addWidget(m_proxy);

    // Opens settings on whatever page it shows; it does not pick one.
    m_settings = quietIconButton(QStringLiteral("gearshape"), this);
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (m_openWindow)
            m_openWindow(AuxiliaryWindow::settingsId);
    });
    m_row->addWidget(m_settings);

    m_spinner = new ActivitySpinner(16, this);
    m_row->addWidget(m_spinner);

    connect(videoStore, &VideoStore::videoPathChanged, this, &HeaderToolbar::followVideo);
    connect(videoStore, &VideoStore::isLoadingChanged, this, &HeaderToolbar::followLoading);
    connect(configStore, &ConfigStore::appearanceChanged, this, &HeaderToolbar::followAppearance);
    // The badge shows the active preset's name and the menu lists the presets with a mark, so a
    // change of the list and a change of the index both need the same full update.
    connect(configStore, &ConfigStore::speedPresetsChanged, this, &HeaderToolbar::followSpeedPreset);
    connect(configStore, &ConfigStore::activeSpeedPresetIndexChanged, this, &HeaderToolbar::followSpeedPreset);
    connect(configStore, &ConfigStore::fileHistoryChanged, this, &HeaderToolbar::rebuildVideoSwitcherMenu);
    if (ProjectStore *projectStore = sources.projectStore) {
        connect(projectStore, &ProjectStore::siblingVideosChanged, this, &HeaderToolbar::rebuildVideoSwitcherMenu);
        connect(projectStore, &ProjectStore::currentVideoPathChanged, this,
                &HeaderToolbar::rebuildVideoSwitcherMenu);
    }
    // The first fill comes last because these methods touch nearly every widget made above.
    // Retranslate also covers the appearance, the speed preset and the switcher menu, which leaves
    // just the video and loading states to read.
    retranslate();
    followVideo();
    followLoading();
}

void HeaderToolbar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Sets the texts again in the current language. The three calls at the end are needed because
// those texts are put together from a localized phrase and a store value, and menu entries keep
// the words they were created with.
void HeaderToolbar::retranslate()
{
    m_home->setToolTip(L10n::text(L10nKeys::Root::backHome));
    m_home->setAccessibleName(L10n::text(L10nKeys::Root::backHome));
    // Measured with and without its title, for fitItems.
    const QString openTitle = L10n::text(L10nKeys::Menu::openVideo);
    // The width hint depends on the text in place, so the button is measured empty and then with
    // its title. The title is left on even where fitItems had dropped it; the next pass of
    // fitItems decides again.
    m_openVideo->setText(QString());
    m_openVideoIconWidth = m_openVideo->sizeHint().width();
    m_openVideo->setText(openTitle);
    m_openVideoWideWidth = m_openVideo->sizeHint().width();
    m_openVideo->setToolTip(openTitle);
    m_openVideo->setAccessibleName(openTitle);
    m_path->setAccessibleName(L10n::text(L10nKeys::Root::revealCurrentVideo));
    m_switcher->setToolTip(L10n::text(L10nKeys::Root::videoSwitcherHelp));
    m_switcher->setAccessibleName(L10n::text(L10nKeys::Root::videoSwitcherLabel));
    m_batchButton->setToolTip(L10n::text(L10nKeys::Root::batchHelp));
    m_batchButton->setAccessibleName(L10n::text(L10nKeys::Root::batchLabel));
    m_settings->setToolTip(L10n::text(L10nKeys::Root::settingsHelp));
    m_settings->setAccessibleName(L10n::text(L10nKeys::Root::settingsLabel));
    m_spinner->setToolTip(L10n::text(L10nKeys::Root::loadingVideoInfo));
    m_spinner->setAccessibleName(L10n::text(L10nKeys::Root::loadingVideoInfo));
    followAppearance();
    followSpeedPreset();
    rebuildVideoSwitcherMenu();
}

// The base class handles the event first. A text changed by fitItems can cause another layout
// request, but the next pass reaches the same answer, so this settles.
bool HeaderToolbar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // An item that changed its size (a capsule that came, a text in another language).
    if (event->type() == QEvent::LayoutRequest)
        fitItems();
    return handled;
}

void HeaderToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitItems();
}

// Adding back the dropped texts makes the need independent of what is shown now, which prevents
// flicker between two states. Say the full row needs 960, the proxy text 80 of it and the title
// 84. At a width of 900 the proxy text goes, and the remaining 880 fits with the title. At 850 the
// 880 is still too much, so the title goes as well.
void HeaderToolbar::fitItems()
{
    // What the row needs with every text whole: its minimum now and the texts dropped.
    const bool openHasTitle = !m_openVideo->text().isEmpty();
    const int proxyText = m_proxy->generatingTextWidth();
    // The clamp keeps a title measured narrower than the bare icon from lowering the need.
    const int openTitle = std::max(0, m_openVideoWideWidth - m_openVideoIconWidth);
    int needs = m_row->minimumSize().width();
    if (!m_proxy->isGeneratingTextShown())
        needs += proxyText;
    if (!openHasTitle)
        needs += openTitle;
    const bool showProxyText = needs <= width();
    if (!showProxyText)
        needs -= proxyText;
    // The title is judged after the proxy text has been taken off, so it is dropped only when the
    // proxy text is dropped too.
    const bool showOpenTitle = needs <= width();
    m_proxy->setGeneratingTextShown(showProxyText);
    // The text is set only on a real change, so a row that has settled is not disturbed on every
    // resize.
    if (showOpenTitle != openHasTitle)
        m_openVideo->setText(showOpenTitle ? L10n::text(L10nKeys::Menu::openVideo) : QString());
}

// Asks isHidden, not isVisible: the latter is false for everything while the window itself is not
// shown, whereas this tells which items were hidden one by one.
QList<QWidget *> HeaderToolbar::shownItems() const
{
    QList<QWidget *> shown;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *widget = m_row->itemAt(i)->widget();
        if (widget && !widget->isHidden())
            shown.append(widget);
    }
    return shown;
}

// An empty path means that no video is open. The controls tied to a video are then hidden, while
// opening a video, speed, appearance and settings stay.
void HeaderToolbar::followVideo()
{
    const QString path = m_sources.videoStore->videoPath();
    const bool open = !path.isEmpty();
    m_home->setVisible(open);
    m_path->setPath(path);
    m_path->setVisible(open);
    m_videoInfo->setVisible(open);
    m_switcher->setVisible(open);
    // The batch window belongs to the batch store; without one there is nothing to open.
    m_batchButton->setVisible(open && m_sources.batch);
}

void HeaderToolbar::followLoading()
{
    m_spinner->setVisible(m_sources.videoStore->isLoading());
}

// Icon, tooltip and spoken name come from one reading of the mode, so they cannot disagree.
void HeaderToolbar::followAppearance()
{
    const AppearanceMode mode = m_sources.configStore->appearance();
    const QString name = LocalizedDomain::appearanceMode(mode);
    m_appearance->setSystemImage(AppearanceModes::systemImage(mode));
    m_appearance->setToolTip(L10n::text(L10nKeys::Root::appearanceHelp, {name}));
    m_appearance->setAccessibleName(L10n::text(L10nKeys::Root::appearanceLabel, {name}));
}

void HeaderToolbar::followSpeedPreset()
{
    const QString name = m_sources.configStore->activeSpeedPresetDisplayName();
    m_speed->setText(L10n::text(L10nKeys::Root::speedBadge, {name}));
    m_speed->setToolTip(L10n::text(L10nKeys::Root::speedHelp, {name}));
    m_speed->setAccessibleName(m_speed->text());
    rebuildSpeedPresetMenu();
}

// Clearing the menu deletes its old actions together with their connections, so an index captured
// for an earlier list does not live on. Numbers shown start at 1 while the store counts from 0:
// index 0 reads "1. " and the name.
void HeaderToolbar::rebuildSpeedPresetMenu()
{
    ConfigStore *configStore = m_sources.configStore;
    m_speedMenu->clear();
    const qsizetype count = configStore->speedPresets().size();
    const int active = configStore->activeSpeedPresetIndex();
    for (int index = 0; index < count; ++index) {
        const QString title = QString::number(index + 1) + QStringLiteral(". ") +
                              configStore->speedPresetDisplayName(index);
        QAction *entry = m_speedMenu->addAction(menuText(title));
        if (index == active)
            entry->setIcon(AppIcons::icon(QStringLiteral("checkmark")));
        connect(entry, &QAction::triggered, this, [configStore, index] { configStore->switchSpeedPreset(index); });
    }
    if (SettingsRouter *router = m_sources.settingsRouter) {
        m_speedMenu->addSeparator();
        QAction *edit = m_speedMenu->addAction(L10n::text(L10nKeys::Root::speedEdit));
        connect(edit, &QAction::triggered, this, [this, router] {
            // The page is requested before the window is opened, so the request is already in
            // place when settings appears.
            router->setRequestedPage(SettingsPage::speedPresets);
            if (m_openWindow)
                m_openWindow(AuxiliaryWindow::settingsId);
        });
    }
}

// Builds two sections: the videos of the same folder, then the recent ones. The current video is
// listed with a check mark but disabled, and does not count as another video, so a folder holding
// just that one shows it followed by the note.
void HeaderToolbar::rebuildVideoSwitcherMenu()
{
    m_switcherMenu->clear();
    m_switcherMenu->addSection(L10n::text(L10nKeys::Root::videoSwitcherSameFolder));
    if (ProjectStore *projectStore = m_sources.projectStore) {
        const QList<SiblingVideoItem> siblings = projectStore->siblingVideos();
        const QString current = projectStore->currentVideoPath();
        bool othersListed = false;
        for (const SiblingVideoItem &item : siblings) {
            if (item.filePath == current) {
                QAction *entry =
                    m_switcherMenu->addAction(AppIcons::icon(QStringLiteral("checkmark")), menuText(item.fileName));
                entry->setEnabled(false);
                continue;
            }
            othersListed = true;
            QAction *entry = m_switcherMenu->addAction(menuText(item.fileName));
            // The item is captured by value, because the list it comes from is a local that ends
            // with this method.
            connect(entry, &QAction::triggered, this, [projectStore, item] { projectStore->openSibling(item); });
        }
        if (!othersListed)
            addNote(m_switcherMenu, L10n::text(L10nKeys::Root::noOtherVideos));
    } else {
        addNote(m_switcherMenu, L10n::text(L10nKeys::Root::noOtherVideos));
    }

    m_switcherMenu->addSection(L10n::text(L10nKeys::Root::videoSwitcherHistory));
    const QList<FileHistoryItem> history = m_sources.configStore->fileHistory();
    if (history.isEmpty())
        addNote(m_switcherMenu, L10n::text(L10nKeys::Root::noHistory));
    ProjectStore *projectStore = m_sources.projectStore;
    // History entries are known by position, so the menu has to be rebuilt whenever the history
    // changes; the constructor connects that signal.
    for (int index = 0; index < history.size(); ++index) {
        QAction *entry = m_switcherMenu->addAction(menuText(history.at(index).fileName));
        // The store checks the position again when the entry is chosen.
        connect(entry, &QAction::triggered, this, [projectStore, index] {
            if (projectStore)
                projectStore->openFromHistory(index);
        });
    }
}

// Opens the menu with its top left corner at the bottom left of the button; for a button 28 high
// that is the point (0, 28) in its own coordinates. The popup call returns at once and the choice
// arrives later through the action's signal.
void HeaderToolbar::popUp(QMenu *menu, QWidget *under)
{
    menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}
