/*
 * Lays out the setup page from the result of a tool check and replaces the whole page whenever
 * something it depends on may have changed. Construction, showing, a language or palette change
 * and a new detection environment all lead to rebuild, which discards the old rows and creates new
 * ones. Button pointers taken from the accessors are therefore good only until the next rebuild.
 * Clicks leave through the callbacks, with the folder choice passing through the file dialog
 * first; the check result itself is fixed at construction.
 */
#include "Views/Setup/SetupRequiredView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Setup.h"
#include "Localization/L10nPlatformKeys.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The pixmap is tinted for the parent's pixel ratio so it stays sharp on scaled screens. Its
// colour is fixed at that moment, so a palette change needs a new label, which rebuild provides.
// The size is truncated to whole pixels for the label; the callers pass 22 and 14, which lose
// nothing.
QLabel *symbolLabel(const QString &symbol, double size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::tinted(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(int(size), int(size));
    return label;
}

} // namespace

// The detection environment is read once here and kept; later rebuilds detect against this stored
// value. The dialog service is a plain pointer that must outlive the view when it is not null.
SetupRequiredView::SetupRequiredView(ToolLocatorCheck check, Callbacks callbacks, FileDialogService *dialogs,
                                     QWidget *parent)
    : QWidget(parent)
    , m_check(std::move(check))
    , m_callbacks(std::move(callbacks))
    , m_dialogs(dialogs)
    , m_environment(PackageManagerDetector::Environment::current())
{
    setMinimumSize(640, 480);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(18);

    // Return runs the check again, like a default button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The shortcuts belong to the view, not to the rows, so they are created once and survive
        // every rebuild. Key_Return is the main key and Key_Enter the one on the keypad.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // With this context the keys work only while the focus is on the view or one of its
        // children, which is why rebuild takes care of where the focus ends up.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Reads m_recheck when the key is pressed, so it reaches the current button and not one
        // from an earlier rebuild. Going through click() means a disabled button ignores the key.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_recheck)
                m_recheck->click();
        });
    }
    rebuild();
}

// Detects anew on every call and caches nothing. An empty result is a normal outcome and selects
// the download page in the install box.
std::optional<PackageManager> SetupRequiredView::packageManager() const
{
    return PackageManagerDetector::detect(m_environment);
}

void SetupRequiredView::setPackageManagerEnvironmentForTesting(const PackageManagerDetector::Environment &environment)
{
    m_environment = environment;
    rebuild();
}

void SetupRequiredView::showEvent(QShowEvent *event)
{
    // A package manager may have been installed meanwhile: look again on every showing.
    rebuild();
    QWidget::showEvent(event);
}

void SetupRequiredView::changeEvent(QEvent *event)
{
    // Translated texts, tinted symbols and label colours are all fixed when the rows are built, so
    // these two events call for new rows. Other events go straight to the base class.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

// The order matters: note the focus, remove the old rows, clear the button pointers, build the
// blocks from top to bottom, and give the focus back last.
void SetupRequiredView::rebuild()
{
    // The rows are rebuilt whole; the focus, when it was in the view or
    // nowhere (a fresh window), goes to the check button so Return runs the
    // check at once, without a Tab first.
    QWidget *focused = window()->focusWidget();
    // Must be decided before the old rows go, because removing a focused button changes the
    // answer. If the focus sits in a widget elsewhere in the window, this is false and the rebuild
    // leaves it there.
    const bool takesFocus = !focused || focused == window() || isAncestorOf(focused);
    // takeAt hands over ownership of the item, so it is deleted here. The stretch at the end has
    // no widget and needs nothing more.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Detached at once so the old rows are gone from the view now.
            w->hide();
            w->setParent(nullptr);
            // Deferred deletion keeps a button alive until control is back in the event loop, in
            // case its own click is what led to this rebuild. The widgets inside each row go with
            // it.
            w->deleteLater();
        }
        delete item;
    }
    // The install box creates either the copy button or the download button, so the other one has
    // to stay null and not point at a deleted widget.
    m_recheck = m_choose = m_quit = m_copy = m_downloadPage = nullptr;

    const QFont title2 = Typography::system(17, QFont::Bold);

    // 1. Header.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 22, Palette::warning(), header));
    auto *title = plainLabel(L10n::text(L10nKeys::Setup::title), header);
    title->setFont(title2);
    headerRow->addWidget(title);
    headerRow->addStretch();
    m_layout->addWidget(header);

    // 2. Message.
    auto *message = plainLabel(L10n::text(L10nKeys::Setup::message), this);
    message->setWordWrap(true);
    message->setFont(Typography::body());
    Foreground::set(message, Palette::textSecondary());
    m_layout->addWidget(message);

    // 3. Missing tools.
    auto *missingBox = new QGroupBox(L10n::text(L10nKeys::Setup::missing), this);
    auto *missingLayout = new QVBoxLayout(missingBox);
    missingLayout->setContentsMargins(6, 6, 6, 6);
    missingLayout->setSpacing(6);
    // One row per missing tool, in the order of the check; an empty list leaves the box with just
    // its title.
    for (const QString &tool : m_check.missingTools) {
        auto *row = new QWidget(missingBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(symbolLabel(QStringLiteral("xmark.circle.fill"), 14, Palette::danger(), row));
        auto *name = plainLabel(tool, row);
        name->setObjectName(QStringLiteral("missingTool"));
        name->setFont(Typography::monospaced(Typography::body()));
        rowLayout->addWidget(name);
        rowLayout->addStretch();
        missingLayout->addWidget(row);
    }
    m_layout->addWidget(missingBox);

    // 4. How to install.
    auto *installBox = new QGroupBox(L10n::text(L10nKeys::Setup::install), this);
    auto *installLayout = new QVBoxLayout(installBox);
    installLayout->setContentsMargins(6, 6, 6, 6);
    installLayout->setSpacing(8);
    // Exactly one of the two branches runs, and it decides which of m_copy and m_downloadPage is
    // set.
    if (const std::optional<PackageManager> manager = packageManager()) {
        // Kept as a separate string so the copy handler can capture it by value; the manager
        // object is gone once this block ends.
        const QString installCommand = manager->installCommand;
        auto *row = new QWidget(installBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        auto *command = plainLabel(installCommand, row);
        command->setObjectName(QStringLiteral("installCommand"));
        command->setFont(Typography::monospaced(Typography::body()));
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rowLayout->addWidget(command);
        rowLayout->addStretch();
        AppButtonStyle copyStyle;
        copyStyle.variant = ButtonVariant::quiet;
        copyStyle.size = ButtonSize::sm;
        m_copy = new AppButton(L10n::text(L10nKeys::Setup::copy), copyStyle, row);
        m_copy->setSystemImage(QStringLiteral("doc.on.doc"));
        connect(m_copy, &QAbstractButton::clicked, this, [installCommand] {
            // Writes the ordinary clipboard, the one used by paste, and not the mouse selection of
            // X11.
            QGuiApplication::clipboard()->setText(installCommand, QClipboard::Clipboard);
        });
        rowLayout->addWidget(m_copy);
        installLayout->addWidget(row);
    } else {
        auto *missing = plainLabel(L10n::text(L10nPlatformKeys::Setup::packageManagerMissing), installBox);
        missing->setObjectName(QStringLiteral("packageManagerMissing"));
        missing->setWordWrap(true);
        Foreground::set(missing, Palette::textSecondary());
        installLayout->addWidget(missing);
        m_downloadPage =
            new AppButton(L10n::text(L10nPlatformKeys::Setup::openDownloadPage), AppButtonStyle::link(), installBox);
        connect(m_downloadPage, &QAbstractButton::clicked, this,
                [] { QDesktopServices::openUrl(PackageManager::ffmpegDownloadPage()); });
        installLayout->addWidget(m_downloadPage, 0, Qt::AlignLeft);
    }
    m_layout->addWidget(installBox);

    // 5. Folders searched.
    auto *searchedBox = new QGroupBox(L10n::text(L10nKeys::Setup::searched), this);
    auto *searchedLayout = new QVBoxLayout(searchedBox);
    searchedLayout->setContentsMargins(6, 6, 6, 6);
    auto *scroll = new QScrollArea(searchedBox);
    scroll->setObjectName(QStringLiteral("searchedDirectories"));
    // Lets the list take the width of the viewport, so the area scrolls only when the folders need
    // more than the 110 pixels of height allowed below.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(110);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    for (const QString &directory : m_check.searchedDirectories) {
        auto *line = plainLabel(directory, list);
        line->setObjectName(QStringLiteral("searchedDirectory"));
        line->setFont(Typography::monospaced(Typography::caption()));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Foreground::set(line, Palette::textSecondary());
        listLayout->addWidget(line);
    }
    // Takes up the spare height so that a few folders stay together at the top instead of
    // spreading out.
    listLayout->addStretch();
    scroll->setWidget(list);
    searchedLayout->addWidget(scroll);
    // Maximum makes the size hint the upper limit of the height, so extra room in a tall window
    // goes to the stretch below the buttons and not into this box.
    searchedBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_layout->addWidget(searchedBox);

    // 6. Buttons.
    auto *buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    m_recheck = new AppButton(L10n::text(L10nKeys::Setup::recheck), AppButtonStyle::primary(), buttons);
    m_choose = new AppButton(L10n::text(L10nKeys::Setup::chooseDirectory), AppButtonStyle::secondary(), buttons);
    m_quit = new AppButton(L10n::text(L10nKeys::Setup::quit), AppButtonStyle::quiet(), buttons);
    // Each callback is optional and is tested when clicked, as calling an empty std::function
    // throws.
    connect(m_recheck, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRecheck)
            m_callbacks.onRecheck();
    });
    connect(m_choose, &QAbstractButton::clicked, this, &SetupRequiredView::chooseDirectory);
    connect(m_quit, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onQuit)
            m_callbacks.onQuit();
    });
    buttonRow->addWidget(m_recheck);
    buttonRow->addWidget(m_choose);
    buttonRow->addStretch();
    buttonRow->addWidget(m_quit);
    m_layout->addWidget(buttons);
    // Pushes all the blocks to the top when the window is taller than they need.
    m_layout->addStretch();
    // Possible only now that the new check button exists and is in place.
    if (takesFocus)
        m_recheck->setFocus(Qt::OtherFocusReason);
}

// Does nothing without a dialog service, and a cancelled dialog returns no value, so the callback
// is not called. The chosen folder is passed on unchecked, and the page keeps showing the old
// result.
void SetupRequiredView::chooseDirectory()
{
    if (!m_dialogs)
        return;
    const auto chosen = m_dialogs->chooseDirectory(L10n::text(L10nKeys::Setup::panelMessage), std::nullopt,
                                                   L10n::text(L10nKeys::Setup::panelPrompt));
    if (chosen && m_callbacks.onSelectDirectory)
        m_callbacks.onSelectDirectory(*chosen);
}
