/*
 * Shows one save failure at a time, with buttons to retry, reveal the file or dismiss. Two sources
 * feed it, the cut point store's project error and the unsaved-work list, and a change signal from
 * either runs sync(), which drops an outdated dismissal and then asks shown() what to display.
 * Open Folder asks shown() again at click time, so it follows the same choice as the row. Either
 * source may be null or destroyed first: both are held by QPointer and tested before use.
 */
#include "Views/App/ProjectSaveErrorBanner.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/BreakableText.h"
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/FileRevealer.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/UnsavedWork.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kIconSize = 14;
}

ProjectSaveErrorBanner::ProjectSaveErrorBanner(CutPointStore *cutPointStore, UnsavedWork *unsavedWork,
                                               QWidget *parent)
    : QWidget(parent)
    , m_store(cutPointStore)
    , m_unsaved(unsavedWork)
{
    setObjectName(QStringLiteral("projectSaveErrorBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText); // the reason comes from the system
    m_message->setWordWrap(true);
    m_message->setFont(Typography::caption());
    // At most two lines of the caption font.
    m_message->setMaximumHeight(QFontMetrics(Typography::caption()).lineSpacing() * 2 + 2);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addSpacing(8);

    m_retry = new AppButton(QString(), AppButtonStyle::secondary().withSize(ButtonSize::sm), this);
    m_openFolder = new AppButton(QString(), AppButtonStyle::quiet().withSize(ButtonSize::sm), this);
    m_dismiss = new AppButton(QString(),
                              AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(ButtonShape::icon), this);
    m_dismiss->setSystemImage(QStringLiteral("xmark"));
    for (AppButton *button : {m_retry, m_openFolder, m_dismiss})
        row->addWidget(button, 0, Qt::AlignVCenter);

    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        // Every store writes what it holds unsaved; the project at least once.
        if (m_unsaved) {
            for (const UnsavedEdits::Item &item : m_unsaved->unsavedEdits()) {
                // One item of another kind is enough: with project, settings, presets the loop
                // passes the first, calls retryUnsaved() at the second and breaks, so the call is
                // made once and not per item. A list of projects alone leaves the work to
                // retryProjectSave() below.
                if (item.kind != UnsavedEdits::Kind::project) {
                    m_unsaved->retryUnsaved();
                    break;
                }
            }
        }
        if (m_store)
            m_store->retryProjectSave();
    });
    connect(m_openFolder, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Shown> row = shown())
            FileRevealer::reveal(row->path);
    });
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        // Taken before the store's error is cleared: if clearing emits the change signal, sync()
        // runs at once, and without the snapshot shown() would fall through to this same list.
        if (m_unsaved)
            m_dismissed = m_unsaved->unsavedEdits();
        if (m_store)
            m_store->clearProjectSaveError();
        // Setting m_dismissed emits nothing, so a row that came from the unsaved list needs this
        // call to disappear.
        sync();
    });
    if (m_store)
        connect(m_store, &CutPointStore::projectSaveErrorChanged, this, &ProjectSaveErrorBanner::sync);
    if (m_unsaved)
        connect(m_unsaved, &UnsavedWork::unsavedEditsChanged, this, &ProjectSaveErrorBanner::sync);
    retranslate();
    sync();
}

std::optional<ProjectSaveErrorBanner::Shown> ProjectSaveErrorBanner::shown() const
{
    // The store's error goes ahead of the list and is not compared with m_dismissed; the dismiss
    // handler clears it in the store instead.
    if (m_store && m_store->projectSaveError()) {
        const ProjectPersistenceErrorInfo &error = *m_store->projectSaveError();
        return Shown{L10n::text(L10nKeys::Root::saveFailed, {error.message}), error.projectURL};
    }
    if (!m_unsaved)
        return std::nullopt;
    const QList<UnsavedEdits::Item> items = m_unsaved->unsavedEdits();
    // The lists are compared whole: after settings alone was dismissed, an equal list stays
    // hidden, while settings plus subtitles shows the row again.
    if (items.isEmpty() || (m_dismissed && *m_dismissed == items))
        return std::nullopt;
    // The last item speaks for the list: with subtitles then settings, the row gives the settings
    // message and path.
    const UnsavedEdits::Item &item = items.last();
    switch (item.kind) {
    case UnsavedEdits::Kind::project: return Shown{L10n::text(L10nKeys::Root::saveFailed, {item.reason}), item.path};
    case UnsavedEdits::Kind::subtitles:
        return Shown{L10n::text(L10nKeys::Root::saveFailedSubtitles, {item.reason}), item.path};
    case UnsavedEdits::Kind::settings:
        return Shown{L10n::text(L10nKeys::Root::saveFailedSettings, {item.reason}), item.path};
    case UnsavedEdits::Kind::presets:
        return Shown{L10n::text(L10nKeys::Root::saveFailedPresets, {item.reason}), item.path};
    }
    return std::nullopt;
}

void ProjectSaveErrorBanner::sync()
{
    // The dismissal is forgotten, not just skipped: once sync() has seen a different list, a
    // return to the dismissed one shows the row again.
    if (m_unsaved && m_dismissed && m_unsaved->unsavedEdits() != *m_dismissed)
        m_dismissed.reset();
    const std::optional<Shown> row = shown();
    setVisible(row.has_value());
    if (!row)
        return;
    m_message->setText(BreakableText::wrappable(row->message));
    m_message->setToolTip(row->path);
}

// The icon is made anew here because its pixmap has the warning colour and pixel ratio fixed in
// it. The final sync() is needed since shown() builds the message from localized text too.
void ProjectSaveErrorBanner::retranslate()
{
    m_retry->setText(L10n::text(L10nKeys::Root::retry));
    m_openFolder->setText(L10n::text(L10nKeys::Root::openDirectory));
    const QString dismiss = L10n::text(L10nKeys::Root::dismiss);
    m_dismiss->setToolTip(dismiss);
    m_dismiss->setAccessibleName(dismiss);
    m_icon->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), kIconSize, Palette::warning(),
                                       devicePixelRatioF()));
    sync();
}

void ProjectSaveErrorBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ProjectSaveErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Read at each paint, so a repaint is enough to pick up a new palette. At alpha 0.12 the
    // background still shows through.
    QColor fill = Palette::warning();
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
}
