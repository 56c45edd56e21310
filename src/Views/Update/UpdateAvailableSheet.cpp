/*
 * Shows the release that UpdateStore has on offer, in a dialog with two pages: a spinner while
 * there is no manifest, and the offer once there is one. Signals from the store, a language change
 * and a palette change all end in refresh(), which picks the page, updates the lasting header and
 * footer in place and has rebuildBody() replace the scrolling middle. rebuildBody() makes one card
 * per download and asks columnsFor() how many fit side by side; resizeEvent() asks again and
 * rebuilds when the answer changes. The buttons hand their work to the store, apart from two links
 * that open directly.
 */
#include "Views/Update/UpdateAvailableSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/WindowRoom.h"
#include "Foundation/AppLinks.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Views/Shared/RoundedFill.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace K = L10nKeys::Update;
using Kind = UpdateManifest::Download::Kind;

// Shared by the layout and by the sum in columnsFor(), which would misjudge the room if the two
// differed. The same goes for kCardSpacing.
constexpr int kBodyMargin = 24;
constexpr int kCardSpacing = 12;

// The box is 2 larger than the symbol, so a size of 12 gives a label of 14 by 14 with the pixmap
// centred.
QLabel *symbolLabel(const QString &symbol, double size, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::tinted(symbol, size, color, label->devicePixelRatioF()));
    label->setFixedSize(int(size) + 2, int(size) + 2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A text on a capsule.
QWidget *capsule(const QString &text, const QFont &font, const QColor &foreground, RoundedFill::Color fill,
                 int horizontal, int vertical)
{
    auto *pill = new RoundedFill(std::move(fill), RoundedFill::capsule);
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    QLabel *label = plainLabel(font, foreground, pill);
    label->setText(text);
    layout->addWidget(label);
    // Maximum keeps the pill from growing past its text when the row has room to spare.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

// The switch has no default, so a compiler can warn when a new kind is added without a case; the
// return after it covers a value outside the enum.
QString kindSymbol(Kind kind)
{
    switch (kind) {
    case Kind::oss: return QStringLiteral("cloud");
    case Kind::github: return QStringLiteral("network");
    case Kind::cdn: return QStringLiteral("externaldrive.connected.to.line.below");
    case Kind::other: return QStringLiteral("arrow.down.circle");
    }
    return QStringLiteral("arrow.down.circle");
}

// Returns the key and not the text, so the caller looks it up in the language of that moment.
const L10nKey &kindTitle(Kind kind)
{
    switch (kind) {
    case Kind::oss: return K::channelOSS;
    case Kind::github: return K::channelGithub;
    case Kind::cdn: return K::channelCDN;
    case Kind::other: return K::channelOther;
    }
    return K::channelOther;
}

// A link of the links row: the text with the outward arrow, in the accent colour.
AppButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new AppButton(text, AppButtonStyle::link(), parent);
    button->setSystemImage(QStringLiteral("arrow.up.right"));
    return button;
}

} // namespace

// Creates the lasting widgets once, with empty texts, and leaves what they show to refresh(). The
// store may be null: then nothing is connected to it and the sheet stays on the spinner.
UpdateAvailableSheet::UpdateAvailableSheet(UpdateStore *store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("updateAvailableSheet"));
    setWindowModality(Qt::WindowModal);
    AppSurface::appSurfaceBackground(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);

    // Waiting: a spinner in place of everything.
    m_waiting = new QWidget(m_pages);
    auto *waitingLayout = new QVBoxLayout(m_waiting);
    waitingLayout->setContentsMargins(24, 24, 24, 24);
    waitingLayout->addWidget(new ActivitySpinner(24, m_waiting), 0, Qt::AlignCenter);
    m_pages->addWidget(m_waiting);

    m_showing = new QWidget(m_pages);
    auto *showing = new QVBoxLayout(m_showing);
    showing->setContentsMargins(0, 0, 0, 0);
    showing->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout();
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(12);
    // The fill is a function that asks the store each time it is called, so a release that becomes
    // forced needs no new circle.
    auto *circle = new RoundedFill(
        [this] { return Palette::withOpacity(m_store && m_store->isForced() ? Palette::warning() : Palette::active(), 0.14); },
        RoundedFill::capsule, m_showing);
    circle->setFixedSize(32, 32);
    auto *circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    m_headerSymbol = new QLabel(circle);
    m_headerSymbol->setAlignment(Qt::AlignCenter);
    circleLayout->addWidget(m_headerSymbol);
    m_headerCircle = circle;
    header->addWidget(circle, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = plainLabel(Typography::title(), Palette::textPrimary());
    m_subtitle = plainLabel(Typography::caption(), Palette::textSecondary());
    m_forceMessage = plainLabel(Typography::caption(), Palette::textSecondary());
    m_forceMessage->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addWidget(m_forceMessage);
    header->addLayout(titles, 1);
    showing->addLayout(header);
    showing->addWidget(new DividerLine(m_showing));

    // The scrolling middle; its content is rebuilt on every change.
    m_scroll = new QScrollArea(m_showing);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showing->addWidget(m_scroll, 1);
    showing->addWidget(new DividerLine(m_showing));

    // Footer.
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(24, 16, 24, 16);
    footer->setSpacing(8);
    m_openWebsite = new AppButton(QString(), AppButtonStyle::quiet(), m_showing);
    m_skip = new AppButton(QString(), AppButtonStyle::quiet(), m_showing);
    m_cancel = new AppButton(QString(), AppButtonStyle::secondary(), m_showing);
    m_download = new AppButton(QString(), AppButtonStyle::primary(), m_showing);
    footer->addWidget(m_openWebsite);
    footer->addWidget(m_skip);
    footer->addStretch(1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_download);
    showing->addLayout(footer);
    m_pages->addWidget(m_showing);

    connect(m_openWebsite, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->openWebsite();
    });
    // Closes with done() and not reject(), so the setSheetPresented(false) in reject() does not
    // run on this path. Without a store the button just closes the sheet.
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->skipCurrentVersion();
        done(QDialog::Rejected);
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &UpdateAvailableSheet::reject);
    connect(m_download, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->openPrimaryDownload();
    });

    if (m_store) {
        // One loop can connect all three because their pointers have the same type; a signal with
        // other parameters would need a connect of its own.
        for (auto signal : {&UpdateStore::manifestChanged, &UpdateStore::manifestOriginChanged,
                            &UpdateStore::stateChanged})
            connect(m_store, signal, this, &UpdateAvailableSheet::refresh);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &UpdateAvailableSheet::refresh);
    // 620 × 600 where the window's screen has room, else what it leaves: the
    // middle scrolls, its texts wrap and the cards stand in one column.
    WindowRoom::fit(this, QSize(620, 600));
    // Comes after the fit, because rebuildBody() takes the number of columns from the sheet's
    // width.
    refresh();
}

UpdateAvailableSheet::~UpdateAvailableSheet() = default;

// Shortens a checksum for display. Up to 16 characters are shown in full; from 17 on, the first 8
// and the last 4 remain, so 0123456789ABCDEF0 becomes "sha256 01234567…def0". The text is
// lowercased and cut, so it is not what gets copied.
QString UpdateAvailableSheet::checksumLabel(const QString &checksum)
{
    const QString lowered = checksum.toLower();
    if (lowered.size() < 17)
        return QStringLiteral("sha256 ") + lowered;
    return QStringLiteral("sha256 ") + lowered.left(8) + QStringLiteral("…") + lowered.right(4);
}

bool UpdateAvailableSheet::isWaiting() const
{
    return m_pages->currentWidget() == m_waiting;
}

QString UpdateAvailableSheet::titleText() const
{
    return m_title->text();
}

QString UpdateAvailableSheet::subtitleText() const
{
    return m_subtitle->text();
}

// isHidden() reports the label's own state. isVisible() would also be false while the sheet is not
// on screen or the spinner page is in front.
bool UpdateAvailableSheet::showsForceMessage() const
{
    return !m_forceMessage->isHidden();
}

// The label exists only when the manifest names a minimum system version; otherwise the pointer is
// null and the text empty.
QString UpdateAvailableSheet::requirementText() const
{
    return m_requirement ? m_requirement->text() : QString();
}

QStringList UpdateAvailableSheet::noteLines() const
{
    QStringList lines;
    for (const QLabel *label : m_notes)
        lines.append(label->text());
    return lines;
}

QString UpdateAvailableSheet::originNote() const
{
    return m_origin ? m_origin->text() : QString();
}

// The Cancel button, Escape and closing the window all arrive here, so the store learns of each of
// them. The flag is cleared before the dialog closes.
void UpdateAvailableSheet::reject()
{
    // Later: the release stays on offer; nothing is recorded.
    if (m_store)
        m_store->setSheetPresented(false);
    QDialog::reject();
}

void UpdateAvailableSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is the download button's, whichever control has the focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The button exists behind the spinner too, so the page is tested as well as the enabled
        // state. When either test fails the key is still consumed and does not reach QDialog,
        // which could click a default button.
        if (!isWaiting() && m_download->isEnabled())
            m_download->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The tinted pixmaps hold the colours of the palette they were drawn with, so they have to be made
// again.
void UpdateAvailableSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

// Brings the whole sheet in line with the store and can be called at any time after construction.
// Without a store or a manifest it shows the spinner and returns, so the code below it,
// rebuildBody() included, can dereference both.
void UpdateAvailableSheet::refresh()
{
    setWindowTitle(L10n::text(K::sheetTitle, {m_store && m_store->manifest() ? m_store->manifest()->version : QString()}));
    if (!m_store || !m_store->manifest()) {
        m_pages->setCurrentWidget(m_waiting);
        // The former body stays in the scroll area behind the spinner until the next rebuild; only
        // the list of cards is emptied.
        m_cards.clear();
        return;
    }
    m_pages->setCurrentWidget(m_showing);
    const UpdateManifest &manifest = *m_store->manifest();
    const AppVersion &running = m_store->version();
    const bool forced = m_store->isForced();

    m_headerSymbolName = forced ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("arrow.down.circle.fill");
    m_headerSymbol->setPixmap(AppIcons::tinted(m_headerSymbolName, 17, forced ? Palette::warning() : Palette::active(),
                                               devicePixelRatioF()));
    // Its colour depends on isForced(), which may have changed since the last paint, so it is
    // asked to repaint.
    m_headerCircle->update();
    Foreground::set(m_title, Palette::textPrimary());
    m_title->setText(L10n::text(K::sheetTitle, {manifest.version}));
    QString subtitle = L10n::text(K::sheetCurrent, {running.shortVersion, running.build});
    // The date joins the line after a " · "; without one the line ends at the current version,
    // with no separator left over.
    if (const auto published = m_store->publishedText())
        subtitle += QStringLiteral(" · ") + L10n::text(K::sheetPublished, {*published});
    Foreground::set(m_subtitle, Palette::textSecondary());
    m_subtitle->setText(subtitle);
    Foreground::set(m_forceMessage, Palette::textSecondary());
    m_forceMessage->setText(L10n::text(K::forceMessage));
    m_forceMessage->setVisible(forced);

    m_openWebsite->setText(L10n::text(K::sheetOpenWebsite));
    m_skip->setText(L10n::text(K::sheetSkipVersion));
    // A forced release cannot be skipped from here, while Cancel stays available in both cases.
    m_skip->setVisible(!forced);
    m_cancel->setText(L10n::text(K::sheetCancel));
    m_download->setText(L10n::text(K::sheetDownload));
    // Without a primary download the button is disabled, which also stops Return in
    // keyPressEvent().
    m_download->setEnabled(m_store->primaryDownload().has_value());
    rebuildBody();
}

// Needs a store with a manifest; refresh() and resizeEvent() both check that before the call. The
// new body is completed first and put in place of the old one at the end.
void UpdateAvailableSheet::rebuildBody()
{
    const UpdateManifest &manifest = *m_store->manifest();
    // These point into the body about to be replaced. They are reset first, because the optional
    // parts below set them only when they are shown, and makeCard() appends to m_cards.
    m_cards.clear();
    m_notes.clear();
    m_requirement = nullptr;
    m_origin = nullptr;
    m_releaseNotes = nullptr;

    // Has no parent until setWidget() takes it. Labels created without a parent pass to the body
    // when their row is added to its column, so a row that is never added would leave its labels
    // without an owner.
    auto *body = new QWidget();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    column->setSpacing(24);

    // Version row.
    auto *versions = new QHBoxLayout();
    versions->setSpacing(8);
    const AppVersion &running = m_store->version();
    versions->addWidget(capsule(L10n::text(K::sheetCurrent, {running.shortVersion, running.build}), Typography::caption(),
                                Palette::textSecondary(), [] { return Palette::surfaceInset(); }, 12, 2));
    versions->addWidget(symbolLabel(QStringLiteral("arrow.right"), 10, Palette::textTertiary()));
    versions->addWidget(capsule(L10n::text(K::sheetLatest, {manifest.version, manifest.build}), Typography::caption(),
                                Palette::active(), [] { return Palette::activeSoft(); }, 12, 2));
    // The wrapping requirement text takes the rest of the row; without it a stretch does, which
    // keeps the capsules at the left.
    if (manifest.minimumSystemVersion) {
        versions->addSpacing(8);
        versions->addWidget(symbolLabel(QStringLiteral("desktopcomputer"), 11, Palette::textSecondary()));
        m_requirement = plainLabel(Typography::caption(), Palette::textSecondary());
        m_requirement->setWordWrap(true);
        m_requirement->setText(L10n::text(K::sheetSystemRequirement, {*manifest.minimumSystemVersion}));
        versions->addWidget(m_requirement, 1);
    } else {
        versions->addStretch(1);
    }
    column->addLayout(versions);

    // Notes.
    const QStringList notes = m_store->currentNotes();
    if (!notes.isEmpty()) {
        auto *block = new QVBoxLayout();
        block->setSpacing(8);
        QLabel *title = plainLabel(Typography::label(), Palette::textPrimary());
        title->setText(L10n::text(K::sheetNotes));
        block->addWidget(title);
        for (const QString &line : notes) {
            auto *row = new QHBoxLayout();
            row->setSpacing(8);
            QLabel *bullet = plainLabel(Typography::caption(), Palette::textTertiary());
            bullet->setText(QStringLiteral("•"));
            QLabel *text = plainLabel(Typography::caption(), Palette::textPrimary());
            text->setWordWrap(true);
            text->setText(line);
            row->addWidget(bullet, 0, Qt::AlignTop);
            row->addWidget(text, 1, Qt::AlignTop);
            block->addLayout(row);
            m_notes.append(text);
        }
        column->addLayout(block);
    }

    // Downloads.
    auto *downloads = new QVBoxLayout();
    downloads->setSpacing(8);
    auto *downloadsTitle = new QHBoxLayout();
    downloadsTitle->setSpacing(8);
    QLabel *title = plainLabel(Typography::label(), Palette::textPrimary());
    title->setText(L10n::text(K::sheetDownloads));
    downloadsTitle->addWidget(title, 0, Qt::AlignBaseline);
    if (const auto origin = m_store->manifestOrigin()) {
        // At the end of the row, wrapped where the row has too little room.
        m_origin = plainLabel(Typography::micro(), Palette::textTertiary());
        m_origin->setWordWrap(true);
        m_origin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_origin->setText(L10n::text(*origin == UpdateFeedOrigin::primary ? K::sheetSourceGithub : K::sheetSourceMirror));
        downloadsTitle->addWidget(m_origin, 1, Qt::AlignBaseline);
    } else {
        downloadsTitle->addStretch(1);
    }
    downloads->addLayout(downloadsTitle);
    const auto prioritized = m_store->prioritizedDownloads();
    // The cards are made before the grid, since the number of columns depends on the widest of
    // them. The first download in the store's order becomes the primary card.
    QList<QWidget *> cards;
    for (qsizetype i = 0; i < prioritized.size(); ++i)
        cards.append(makeCard(prioritized[i], i == 0));
    // Kept so that resizeEvent() can tell whether a new width changes it. It is at least 1, so the
    // divisions below never divide by zero.
    m_columns = columnsFor(cards);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(kCardSpacing);
    grid->setVerticalSpacing(kCardSpacing);
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    // Filled row by row: with two columns, three cards go to (0, 0), (0, 1) and (1, 0).
    for (qsizetype i = 0; i < cards.size(); ++i)
        grid->addWidget(cards[i], int(i / m_columns), int(i % m_columns), Qt::AlignTop);
    downloads->addLayout(grid);
    column->addLayout(downloads);

    // Links.
    auto *links = new QHBoxLayout();
    links->setSpacing(16);
    AppButton *releases = linkButton(L10n::text(K::sheetReleasesPage), body);
    connect(releases, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(AppLinks::releases()); });
    AppButton *website = linkButton(L10n::text(K::sheetWebsite), body);
    connect(website, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(AppLinks::website()); });
    links->addWidget(releases);
    links->addWidget(website);
    // The link appears only when the manifest's address is accepted for the default host list. The
    // click goes through the store, unlike the two links before it, which open fixed addresses.
    if (manifest.trustedReleaseNotesURL(UpdateManifest::defaultAllowedHosts())) {
        m_releaseNotes = linkButton(L10n::text(K::sheetReleaseNotes), body);
        connect(m_releaseNotes, &QAbstractButton::clicked, this, [this] {
            if (m_store)
                m_store->openReleaseNotes();
        });
        links->addWidget(m_releaseNotes);
    }
    links->addStretch(1);
    column->addLayout(links);

    // Installation steps.
    auto *install = new RoundedFill([] { return Palette::surfaceInset(); }, 6, body);
    auto *installColumn = new QVBoxLayout(install);
    installColumn->setContentsMargins(12, 12, 12, 12);
    installColumn->setSpacing(4);
    QLabel *steps = plainLabel(Typography::caption(), Palette::textPrimary());
    steps->setText(L10n::text(K::sheetInstallSteps));
    QLabel *stepsBody = plainLabel(Typography::caption(), Palette::textSecondary());
    stepsBody->setWordWrap(true);
    stepsBody->setText(L10n::text(K::sheetInstallStepsBody));
    QLabel *checksumNote = plainLabel(Typography::caption(), Palette::textTertiary());
    checksumNote->setWordWrap(true);
    checksumNote->setText(L10n::text(K::sheetGatekeeper));
    installColumn->addWidget(steps);
    installColumn->addWidget(stepsBody);
    installColumn->addWidget(checksumNote);
    column->addWidget(install);
    column->addStretch(1);

    // A button in the old body may be the one whose click led here, should the store signal a
    // change during that call. setWidget() would delete the body at once, so it is taken out first
    // and deleted from the event loop.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_body = body;
    if (old)
        old->deleteLater();
}

// Two columns need twice the widest card, as both columns get the same share. With a width of 620
// and a scroll bar of 16 the room is 620 - 48 - 16 = 556: cards of 272 need 544 + 12 = 556 and
// stand in pairs, cards of 273 need 558 and go in one column. The scroll bar is deducted whether
// or not it shows, so its coming and going cannot change the answer.
int UpdateAvailableSheet::columnsFor(const QList<QWidget *> &cards) const
{
    // With one card or none a second column would only take width away.
    if (cards.size() < 2)
        return 1;
    int widest = 0;
    for (const QWidget *card : cards)
        widest = std::max(widest, card->minimumSizeHint().width());
    // The body's room: the sheet less the body's margins and a scroll bar.
    const int room = width() - 2 * kBodyMargin - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return 2 * widest + kCardSpacing <= room ? 2 : 1;
}

// Rebuilds only when the number of columns changes, so most steps of a drag leave the body alone.
// A non-empty m_cards also means that rebuildBody() has set m_body.
void UpdateAvailableSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A width that holds another number of columns lays the cards out again.
    if (m_store && m_store->manifest() && !m_cards.isEmpty()) {
        QList<QWidget *> cards;
        // The version capsules and the installation box are RoundedFill children of the body as
        // well, so the property set in makeCard() tells the cards apart.
        for (QWidget *card : m_body->findChildren<RoundedFill *>(QString(), Qt::FindDirectChildrenOnly))
            if (card->property("downloadCard").toBool())
                cards.append(card);
        if (columnsFor(cards) != m_columns)
            rebuildBody();
    }
}

// Builds the frame for one download and appends a matching Card to m_cards, so that list follows
// the order of the calls. The frame is returned without a parent and passes to the body with the
// grid. Size and checksum are optional, and each is left out when the manifest does not give it.
QWidget *UpdateAvailableSheet::makeCard(const UpdateManifest::Download &download, bool primary)
{
    Card card;
    card.download = download;
    card.primary = primary;
    card.title = L10n::text(kindTitle(download.kind));

    auto *frame = new RoundedFill([] { return Palette::surfaceCard(); }, 10);
    frame->setProperty("downloadCard", true);
    frame->setBorder(primary ? RoundedFill::Color([] { return Palette::active(); })
                             : RoundedFill::Color([] { return Palette::separator(); }));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(4);
    titleRow->addWidget(symbolLabel(kindSymbol(download.kind), 12, primary ? Palette::active() : Palette::textSecondary(),
                                    frame));
    QLabel *title = plainLabel(Typography::label(), Palette::textPrimary(), frame);
    title->setText(card.title);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    if (primary) {
        titleRow->addSpacing(4);
        // capsule() makes its pill without a parent, so the frame is set as the parent right
        // after.
        card.badge = capsule(L10n::text(K::channelRecommended), Typography::micro(), Palette::active(),
                             [] { return Palette::activeSoft(); }, 8, 2);
        card.badge->setParent(frame);
        titleRow->addWidget(card.badge);
    }
    column->addLayout(titleRow);

    auto *detail = new QHBoxLayout();
    detail->setSpacing(8);
    if (download.size) {
        card.sizeText = FormatUtils::receiptFileSize(*download.size, LocalizationStore::shared().locale());
        QLabel *size = plainLabel(Typography::micro(), Palette::textTertiary(), frame);
        size->setText(card.sizeText);
        detail->addWidget(size);
    }
    detail->addStretch(1);
    if (download.sha256 && !download.sha256->isEmpty()) {
        card.checksumText = checksumLabel(*download.sha256);
        card.checksumButton = new AppButton(card.checksumText,
                                            AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(ButtonShape::bare), frame);
        card.checksumButton->setSystemImage(QStringLiteral("doc.on.doc"));
        card.checksumButton->setToolTip(L10n::text(K::sheetCopyChecksum));
        // The full checksum as the manifest gives it, neither cut nor lowercased like the label.
        // The copy in the lambda does not depend on the manifest still being there at the click.
        const QString exact = *download.sha256;
        connect(card.checksumButton, &QAbstractButton::clicked, this, [this, exact] {
            if (m_store)
                m_store->copyChecksum(exact);
        });
        detail->addWidget(card.checksumButton);
    }
    // The stretch always counts as one item, so a count of 1 means neither size nor checksum. The
    // row is then left out and deleted here, since no layout owns it yet.
    if (detail->count() > 1)
        column->addLayout(detail);
    else
        delete detail;

    card.downloadButton = new AppButton(L10n::text(K::sheetDownloadItem), AppButtonStyle::secondary(), frame);
    card.downloadButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Captured by value, because the list the reference points into is a local of rebuildBody()
    // and is gone by the time of a click.
    connect(card.downloadButton, &QAbstractButton::clicked, this, [this, download] {
        if (m_store)
            m_store->openDownload(download);
    });
    column->addWidget(card.downloadButton);
    // Appended last, because the list takes a copy and fields set afterwards would not reach it.
    m_cards.append(card);
    return frame;
}
