/*
 * Shows a settings panel with a sidebar of pages beside the page selected in it. The list, the
 * icon strip and the router's requests all lead to setSelection, which marks the choice in both
 * sidebar forms and has showDetail replace the page widget. The page is built late, when the panel
 * is shown or a selection is made. Whether the sidebar is open is held in m_sidebarVisible;
 * toggleSidebar and resizeEvent change it first, then call applySidebarState and retranslate to
 * bring the widgets in line.
 */
#include "Views/Settings/ConfigPanel.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Settings.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Views/Settings/SettingsSidebarIconButton.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Holds the page's integer value on a page item and -1 on a group heading; code that walks the
// list tells the two apart by the sign.
constexpr int kPageRole = Qt::UserRole + 1;

// A one-pixel rule in the separator colour.
class Hairline : public QWidget
{
public:
    Hairline(Qt::Orientation orientation, QWidget *parent = nullptr) : QWidget(parent)
    {
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::separator()); }
};

// The sidebar column's inset fill.
class InsetSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::surfaceInset()); }
};

} // namespace

ConfigPanel::ConfigPanel(const SettingsEnvironment &environment, QList<SettingsPageEntry> entries, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("configPanel"));
    // The order comes from SettingsPages::all(), not from the entries, and two entries for the
    // same page still give one page here.
    for (SettingsPage page : SettingsPages::all()) {
        if (std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const SettingsPageEntry &e) { return e.page == page; }))
            m_pages.append(page);
    }
    // The preset selection may be a page that is not offered. With no pages at all it is left as
    // it is, and showDetail then finds no entry to build.
    if (!m_pages.isEmpty() && !m_pages.contains(m_selection))
        m_selection = m_pages.first();
    // Half a laptop screen wide, with the window's frame: below
    // narrowWidth the sidebar folds to its icons to leave the page its room.
    setMinimumSize(560, 480);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar column: list or strip, a rule, the toggle row.
    m_sidebar = new InsetSurface(this);
    m_sidebar->setObjectName(QStringLiteral("sidebarContainer"));
    m_sidebar->setFixedWidth(expandedSidebarWidth);
    auto *sidebarColumn = new QVBoxLayout(m_sidebar);
    sidebarColumn->setContentsMargins(0, 0, 0, 0);
    sidebarColumn->setSpacing(0);
    // Needs m_sidebar and m_pages, and has to run before the lines below, which put the list and
    // the strip it creates into the column.
    buildSidebar();
    auto *listMargins = new QVBoxLayout();
    listMargins->setContentsMargins(8, 2, 8, 8);
    listMargins->addWidget(m_list);
    sidebarColumn->addLayout(listMargins, 1);
    // List and strip both have a place in the column, but applySidebarState shows only one of them
    // at a time.
    sidebarColumn->addWidget(m_strip, 1);
    sidebarColumn->addWidget(new Hairline(Qt::Horizontal, m_sidebar));
    auto *toggleRow = new QHBoxLayout();
    toggleRow->setContentsMargins(8, 7, 8, 7);
    toggleRow->setSpacing(6);
    AppButtonStyle toggleStyle = AppButtonStyle::quiet().withShape(ButtonShape::icon);
    m_toggle = new AppButton(QString(), toggleStyle, m_sidebar);
    m_toggle->setObjectName(QStringLiteral("sidebarToggleButton"));
    m_toggle->setSystemImage(QStringLiteral("sidebar.left"));
    connect(m_toggle, &QAbstractButton::clicked, this, &ConfigPanel::toggleSidebar);
    toggleRow->addWidget(m_toggle, 0, Qt::AlignVCenter);
    m_collapseLabel = new QLabel(m_sidebar);
    m_collapseLabel->setTextFormat(Qt::PlainText);
    m_collapseLabel->setFont(Typography::caption());
    toggleRow->addWidget(m_collapseLabel, 0, Qt::AlignVCenter);
    toggleRow->addStretch(1);
    sidebarColumn->addLayout(toggleRow);
    row->addWidget(m_sidebar);

    row->addWidget(new Hairline(Qt::Vertical, this));

    // Detail column: the title row, a rule, the page.
    auto *detailColumn = new QVBoxLayout();
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::title());
    m_title->setContentsMargins(24, 10, 24, 6);
    detailColumn->addWidget(m_title);
    detailColumn->addWidget(new Hairline(Qt::Horizontal, this));
    m_detailHolder = new QWidget(this);
    m_detailHolder->setObjectName(QStringLiteral("detailContainer"));
    auto *holderLayout = new QVBoxLayout(m_detailHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    detailColumn->addWidget(m_detailHolder, 1);
    row->addLayout(detailColumn, 1);

    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The width is fixed anew at each step, so the layout gives the page beside it the rest as the
    // animation runs.
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_sidebar->setFixedWidth(value.toInt()); });

    if (m_environment.router)
        connect(m_environment.router, &SettingsRouter::requestedPageChanged, this, [this] {
            // While the panel is hidden the request is left in the router, and showEvent picks it
            // up.
            if (isVisible())
                consumeRequestedPage();
        });
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &ConfigPanel::retranslate);

    AppSurface::appSurfaceBackground(this);
    // The three calls below work on the finished widgets. No page is built here, so its cost falls
    // to the first show or selection.
    applySidebarState(false);
    syncSelection();
    retranslate();
    restyle();
}

ConfigPanel::~ConfigPanel() = default;

// One pass over the groups fills the list and the strip together, which keeps the same pages in
// the same order in both.
void ConfigPanel::buildSidebar()
{
    m_list = new QListWidget(m_sidebar);
    m_list->setObjectName(QStringLiteral("sidebar"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_strip = new QWidget(m_sidebar);
    m_strip->setObjectName(QStringLiteral("collapsedSidebar"));
    auto *strip = new QVBoxLayout(m_strip);
    strip->setContentsMargins(8, 10, 8, 0);
    strip->setSpacing(3);

    bool firstGroup = true;
    for (const SettingsPages::Group &group : SettingsPages::groups()) {
        QList<SettingsPage> shown;
        for (SettingsPage page : group.pages) {
            if (m_pages.contains(page))
                shown.append(page);
        }
        if (shown.isEmpty())
            continue; // a group without pages has no heading and no divider
        auto *heading = new QListWidgetItem(m_list);
        // Without flags a heading can be neither selected nor enabled.
        heading->setFlags(Qt::NoItemFlags);
        heading->setData(kPageRole, -1);
        // Only the key's address is stored, and retranslate follows it later, so the key has to
        // outlive the list.
        heading->setData(Qt::UserRole, QVariant::fromValue(static_cast<const void *>(group.titleKey)));
        QFont font = Typography::caption();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setSizeHint(QSize(0, 28));
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Dividers stand between groups that have pages. With groups of 2, 0 and 3 pages, the
        // empty one is skipped above before it reaches this, and the strip gets one divider.
        if (!firstGroup) {
            auto *divider = new Hairline(Qt::Horizontal, m_strip);
            divider->setObjectName(QStringLiteral("collapsedSidebarDivider"));
            auto *dividerRow = new QHBoxLayout();
            dividerRow->setContentsMargins(7, 1, 7, 1);
            dividerRow->addWidget(divider);
            strip->addLayout(dividerRow);
        }
        firstGroup = false;
        for (SettingsPage page : shown) {
            auto *item = new QListWidgetItem(m_list);
            item->setData(kPageRole, int(page));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setSizeHint(QSize(0, 28));
            auto *button = new SettingsSidebarIconButton(page, m_strip);
            // The page is captured by value, since the loop variable is gone by the time of a
            // click.
            connect(button, &QAbstractButton::clicked, this, [this, page] { setSelection(page); });
            m_iconButtons.append(button);
            strip->addWidget(button, 0, Qt::AlignHCenter);
        }
    }
    strip->addStretch(1);

    // Connected once the list is filled, so adding items cannot change the selection.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // The current item is null when the list loses its current row.
        if (!item)
            return;
        const int page = item->data(kPageRole).toInt();
        if (page >= 0)
            setSelection(SettingsPage(page));
    });
}

// Gives null for a page that is not offered, since buildSidebar makes no button for it.
SettingsSidebarIconButton *ConfigPanel::iconButton(SettingsPage page) const
{
    for (SettingsSidebarIconButton *button : m_iconButtons) {
        if (button->page() == page)
            return button;
    }
    return nullptr;
}

QString ConfigPanel::detailTitle() const
{
    return m_title->text();
}

// A page that is not offered leaves everything unchanged. The marks are brought in line even for
// the page already selected, but its widget is rebuilt only if none was built yet, so choosing it
// again keeps the page's state.
void ConfigPanel::setSelection(SettingsPage page)
{
    if (!m_pages.contains(page))
        return;
    const bool changed = page != m_selection;
    m_selection = page;
    syncSelection();
    if (changed || !m_detailBuilt)
        showDetail();
}

void ConfigPanel::showDetail()
{
    // Set before the search below, so a page that yields no widget still counts as built and
    // showEvent does not try again at each show.
    m_detailBuilt = true;
    if (m_detail) {
        // An edit in progress on the page ends (and commits) while the page is whole.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_detail->isAncestorOf(focus))
            focus->clearFocus();
        // Deleted at once, so the old page has left the holder before the new one is made.
        delete m_detail.data();
    }
    m_title->setText(L10n::text(SettingsPages::titleKey(m_selection)));
    for (const SettingsPageEntry &entry : std::as_const(m_entries)) {
        if (entry.page != m_selection)
            continue;
        // An entry without a factory, or a factory that returns null, leaves the title above an
        // empty holder.
        QWidget *view = entry.make ? entry.make(m_environment) : nullptr;
        if (view) {
            // Setting a parent hides a widget, which is why show is called after it is placed.
            view->setParent(m_detailHolder);
            m_detailHolder->layout()->addWidget(view);
            view->show();
        }
        m_detail = view;
        // The first entry for a page wins; later ones for the same page are not looked at.
        break;
    }
}

void ConfigPanel::syncSelection()
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item->data(kPageRole).toInt() == int(m_selection) && m_list->currentItem() != item) {
            // Without the blocker, setCurrentItem would emit currentItemChanged and lead back into
            // setSelection.
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentItem(item);
        }
    }
    for (SettingsSidebarIconButton *button : std::as_const(m_iconButtons))
        button->setSelected(button->page() == m_selection);
}

void ConfigPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taken before the first build, so a waiting request decides which page is built and no other
    // page is made just to be replaced.
    consumeRequestedPage();
    if (!m_detailBuilt)
        showDetail();
}

void ConfigPanel::consumeRequestedPage()
{
    SettingsRouter *router = m_environment.router;
    if (!router || !router->requestedPage())
        return;
    // A page this build does not offer is dropped like a taken request.
    setSelection(*router->requestedPage());
    // Asked again because setSelection may have built a page in between. If clearing the request
    // signals back into this method, the empty request ends that call at the top.
    if (router->requestedPage())
        router->setRequestedPage(std::nullopt);
}

// Acts only when the width crosses narrowWidth; a width equal to it counts as wide. An open
// sidebar folds on the way down and m_foldedForWidth remembers it, so the way up opens it again. A
// sidebar the user had already folded does not set the flag and stays folded when the window
// widens.
void ConfigPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < narrowWidth;
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // Folded for a narrow window, the sidebar unfolds again when the window
    // widens, unless the user chose otherwise in between.
    if (narrow && m_sidebarVisible) {
        m_sidebarVisible = false;
        m_foldedForWidth = true;
    } else if (!narrow && m_foldedForWidth) {
        m_sidebarVisible = true;
        m_foldedForWidth = false;
    } else {
        return;
    }
    // Not animated, so the sidebar has its new width within the same resize.
    applySidebarState(false);
    retranslate();
}

void ConfigPanel::toggleSidebar()
{
    // Clearing the flag makes this the user's own choice, which a later widening of the window
    // then leaves alone.
    m_foldedForWidth = false;
    m_sidebarVisible = !m_sidebarVisible;
    applySidebarState(!MotionSupport::reduceMotion());
    // The toggle's tooltip and accessible name depend on m_sidebarVisible, so they are set again
    // after each change.
    retranslate();
}

// The contents switch at once; only the column's width is animated.
void ConfigPanel::applySidebarState(bool animated)
{
    m_list->setVisible(m_sidebarVisible);
    m_strip->setVisible(!m_sidebarVisible);
    m_collapseLabel->setVisible(m_sidebarVisible);
    const int target = m_sidebarVisible ? expandedSidebarWidth : collapsedSidebarWidth;
    // A running animation would go on writing its own widths over the one set below.
    m_widthAnimation->stop();
    if (!animated) {
        m_sidebar->setFixedWidth(target);
        return;
    }
    // Starting from the present width lets a second click during the animation turn it round
    // without a jump.
    m_widthAnimation->setStartValue(m_sidebar->width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->setDuration(180);
    m_widthAnimation->start();
}

void ConfigPanel::retranslate()
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const int page = item->data(kPageRole).toInt();
        if (page < 0) {
            // The address was stored as const void *, so it is read back as that type before the
            // cast to the key.
            const auto *key = static_cast<const L10nKey *>(item->data(Qt::UserRole).value<const void *>());
            item->setText(L10n::text(*key));
        } else {
            item->setText(L10n::text(SettingsPages::titleKey(SettingsPage(page))));
        }
    }
    for (SettingsSidebarIconButton *button : std::as_const(m_iconButtons)) {
        const QString title = L10n::text(SettingsPages::titleKey(button->page()));
        button->setToolTip(title);
        button->setAccessibleName(title);
    }
    const QString toggle =
        L10n::text(m_sidebarVisible ? L10nKeys::Settings::sidebarCollapse : L10nKeys::Settings::sidebarExpand);
    m_toggle->setToolTip(toggle);
    m_toggle->setAccessibleName(toggle);
    m_collapseLabel->setText(L10n::text(L10nKeys::Settings::sidebarCollapseLabel));
    // Until a page has been built, the title is left for showDetail to set.
    if (m_detailBuilt)
        m_title->setText(L10n::text(SettingsPages::titleKey(m_selection)));
}

void ConfigPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// The colours are handed to items and icons as they are at this moment, so a palette change has to
// run this again to replace them.
void ConfigPanel::restyle()
{
    Foreground::set(m_collapseLabel, Palette::textSecondary());
    Foreground::set(m_title, Palette::textPrimary());
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const int page = item->data(kPageRole).toInt();
        if (page < 0) {
            item->setForeground(Palette::textTertiary());
        } else {
            item->setForeground(Palette::textPrimary());
            const QString symbol = SettingsPages::systemImage(SettingsPage(page));
            // Tinted for the current device pixel ratio, which is read only when this runs.
            QIcon icon(AppIcons::tinted(symbol, 16, Palette::textSecondary(), devicePixelRatioF()));
            // On the selection the symbol takes the selected text's colour.
            icon.addPixmap(AppIcons::tinted(symbol, 16, m_list->palette().color(QPalette::HighlightedText),
                                            devicePixelRatioF()),
                           QIcon::Selected);
            item->setIcon(icon);
        }
    }
}
