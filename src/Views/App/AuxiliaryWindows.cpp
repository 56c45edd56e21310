#include "Views/App/AuxiliaryWindows.h"

#include "App/AppBootstrap.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"
#include "Localization/LocalizationStore.h"
#include "Models/WindowPlacement.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Desktop/EscapeCloseController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Any id other than the three tested gets the settings title, so a new scene needs its own branch
// here.
const L10nKey &titleKey(const QString &id)
{
    if (id == AuxiliaryWindow::helpId)
        return L10nKeys::App::shortcutsWindowTitle;
    if (id == AuxiliaryWindow::tutorialId)
        return L10nKeys::App::tutorialWindowTitle;
    if (id == AuxiliaryWindow::volcengineGuideId)
        return L10nKeys::App::volcengineGuideTitle;
    return L10nKeys::App::settingsWindowTitle;
}

// A page that only names its window: stands in for a view that does not exist yet.
QWidget *standIn(const QString &id)
{
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(page);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::title());
    label->setText(L10n::text(titleKey(id)));
    layout->addWidget(label, 0, Qt::AlignCenter);
    return page;
}

// The text shown until the start-up check is ready.
QWidget *requireReadyPlaceholder(const QSize &minimum)
{
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("requireReadyPlaceholder"));
    page->setMinimumSize(minimum);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    auto *label = new QLabel(page);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(L10n::text(L10nKeys::App::bootstrapRequireReady));
    layout->addWidget(label);
    return page;
}

// The window shell: one content widget at a time, Esc to close when asked.
class AuxiliaryWindowShell : public QWidget
{
public:
    AuxiliaryWindowShell()
    {
        // Closing destroys the shell together with its content. The QPointer in m_windows then
        // reads null, and the next open() builds a new window.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowFlag(Qt::Window);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    void setContent(QWidget *content, bool closesOnEscape)
    {
        // deleteLater keeps the old content alive until control returns to the event loop, so a
        // refresh started from one of its own signals doesn't destroy it mid-call.
        if (m_content)
            m_content->deleteLater();
        m_content = content;
        content->setParent(this);
        m_layout->addWidget(content);
        // This copies the minimum set explicitly on the content, not its size hint: the settings
        // placeholder gives the shell 560 × 480, and later content replaces that with its own
        // minimum.
        setMinimumSize(content->minimumSize());
        if (closesOnEscape)
            m_escape.attach(this);
        else
            m_escape.detach();
    }
    QWidget *content() const { return m_content; }

private:
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    EscapeCloseController m_escape;
};

} // namespace

const QList<AuxiliaryWindows::Scene> &AuxiliaryWindows::scenes()
{
    // Each row holds the id, default size, needsReady, placeholder minimum and placeholder Esc
    // rule. The last two are read only when needsReady is true, so the tutorial and guide rows
    // leave the size empty.
    static const QList<Scene> list{
        {AuxiliaryWindow::helpId, QSize(620, 680), true, QSize(560, 520), false},
        {AuxiliaryWindow::tutorialId, QSize(760, 620), false, QSize(), true},
        {AuxiliaryWindow::volcengineGuideId, QSize(1000, 780), false, QSize(), true},
        {AuxiliaryWindow::settingsId, QSize(900, 660), true, QSize(560, 480), true},
    };
    return list;
}

AuxiliaryWindows::AuxiliaryWindows(AppBootstrap *bootstrap, QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , m_bootstrap(bootstrap)
    , m_mainWindow(mainWindow)
{
    if (m_bootstrap) {
        connect(m_bootstrap, &AppBootstrap::stateChanged, this, [this] {
            // Scenes that don't depend on readiness are left alone, so their open pages aren't
            // rebuilt. For a scene whose window isn't open, refreshContent() does nothing.
            for (const Scene &scene : scenes()) {
                if (scene.needsReady)
                    refreshContent(scene.id);
            }
        });
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &AuxiliaryWindows::retitle);
}

AuxiliaryWindows::~AuxiliaryWindows()
{
    // The shells are created without a parent, so Qt's ownership tree won't delete them. Entries
    // of windows already closed are null and skipped.
    for (const auto &window : std::as_const(m_windows)) {
        if (window)
            delete window.data();
    }
}

void AuxiliaryWindows::setContentFactory(const QString &id, ContentFactory factory)
{
    m_factories.insert(id, std::move(factory));
    // An open window switches to the new factory at once; otherwise the factory waits for the next
    // open().
    refreshContent(id);
}

QWidget *AuxiliaryWindows::window(const QString &id) const
{
    // An id that was never opened and one whose window was closed both give null.
    return m_windows.value(id).data();
}

QWidget *AuxiliaryWindows::makeContent(const Scene &scene)
{
    // Stays null until the bootstrap is ready, so a factory for a scene with needsReady false must
    // cope with null.
    AppDependencies *dependencies = nullptr;
    const bool ready = m_bootstrap && m_bootstrap->state().kind == BootstrapState::Kind::ready;
    if (ready)
        dependencies = m_bootstrap->state().dependencies.get();
    if (scene.needsReady && !ready)
        return requireReadyPlaceholder(scene.placeholderMinimum);
    if (const auto factory = m_factories.value(scene.id))
        return factory(dependencies);
    return standIn(scene.id);
}

QWidget *AuxiliaryWindows::open(const QString &id)
{
    const auto sceneIt = std::find_if(scenes().begin(), scenes().end(), [&](const Scene &s) { return s.id == id; });
    // Turning unknown ids away here means m_windows holds only ids from the scene table, which
    // refreshContent() relies on when it dereferences its search result.
    if (sceneIt == scenes().end())
        return nullptr;
    if (QWidget *existing = window(id)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    auto *shell = new AuxiliaryWindowShell();
    shell->setObjectName(id);
    shell->setWindowTitle(L10n::text(titleKey(id)));
    // Registration must come before refreshContent(), which finds the shell through window(id) and
    // would otherwise return with the window still empty. The geometry follows both, because the
    // shell's minimum size comes from its content.
    m_windows.insert(id, shell);
    refreshContent(id);
    // Its usual size where the screen has room, else the screen's free area
    // (never below the minimum, which fits an 800 × 600 screen), centred on
    // the main window's screen with room for the frame: wholly on the screen.
    const QScreen *screen = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    shell->setGeometry(WindowPlacement::initialGeometry(sceneIt->defaultSize, shell->minimumSize(),
                                                        screen ? screen->availableGeometry() : QRect()));
    shell->show();
    shell->raise();
    shell->activateWindow();
    return shell;
}

void AuxiliaryWindows::refreshContent(const QString &id)
{
    // The cast holds because open() is the one place that fills m_windows, and it stores only
    // shells.
    auto *shell = static_cast<AuxiliaryWindowShell *>(window(id));
    if (!shell)
        return;
    const auto sceneIt = std::find_if(scenes().begin(), scenes().end(), [&](const Scene &s) { return s.id == id; });
    const bool ready = m_bootstrap && m_bootstrap->state().kind == BootstrapState::Kind::ready;
    // This must stay the same test as in makeContent(), or the Esc rule would no longer match the
    // widget shown. Help before readiness gives placeholder true and escape false; after
    // readiness, escape is true.
    const bool placeholder = sceneIt->needsReady && !ready;
    // The placeholder of the settings window closes on Esc; the help window's does not.
    const bool escape = placeholder ? sceneIt->placeholderClosesOnEscape : true;
    shell->setContent(makeContent(*sceneIt), escape);
}

void AuxiliaryWindows::retitle()
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        // Entries of closed windows stay in the hash as null pointers, hence the check.
        if (it.value())
            it.value()->setWindowTitle(L10n::text(titleKey(it.key())));
    }
}
