/*
 * Shows a local guide page in the interface language, or a failure panel in its place. The view
 * builds a page address with a "lang" query and hands it to the browser, whose loadResource()
 * turns the address into a file path, picks a translation and reads the bytes. Clicked links go
 * through follow(), which sorts them into web, same page and neighbouring page. A failed page read
 * travels back as loadFailed() and switches the view to the panel for good, since updateLanguage()
 * does nothing once m_failed is set.
 */
#include "Views/Config/VolcengineGuideView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/LocalizationStore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>
#include <QTextDocument>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isLocal(const QUrl &url)
{
    // Both kinds can be read through QFile, once localPath() has rewritten the address.
    return url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

QString localPath(const QUrl &url)
{
    // QFile knows resources by a leading colon: "qrc:/ui/guide/a.html" becomes
    // ":/ui/guide/a.html".
    return url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
}

QUrl folderOf(const QUrl &page)
{
    // RemoveFilename keeps the trailing slash, so "qrc:/ui/guide/volcengine-setup.html" gives
    // "qrc:/ui/guide/". isInsideFolder() relies on that slash: without it a sibling such as
    // "/ui/guide-old/" would match the prefix too.
    QUrl folder = page.adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return folder;
}

} // namespace

GuideBrowser::GuideBrowser(QUrl folder, QWidget *parent) : QTextBrowser(parent), m_folder(std::move(folder))
{
    // With links left unopened, QTextBrowser does not navigate by itself but still emits
    // anchorClicked, so each click is decided in follow().
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &GuideBrowser::follow);
}

bool GuideBrowser::isInsideFolder(const QUrl &url) const
{
    // The scheme has to match as well as the path; otherwise a file on disk at "/ui/guide/a.html"
    // would pass for a resource at the same path.
    if (!isLocal(url) || url.scheme() != m_folder.scheme())
        return false;
    // Clean the path so "../" cannot climb out of the folder.
    return QDir::cleanPath(url.path()).startsWith(m_folder.path());
}

// Relative links are resolved against the current page first, so the checks below see a full
// address. A target that is neither a web link nor inside the folder is dropped without a message.
void GuideBrowser::follow(const QUrl &link)
{
    const QUrl target = source().resolved(link);
    if (isWebLink(target)) {
        QDesktopServices::openUrl(target);
        return;
    }
    if (!isInsideFolder(target))
        return;
    // The query is left out of the comparison because the open page carries "lang=…" while a plain
    // link to the same page does not. A link to the page already open scrolls to its fragment, or
    // does nothing when it has none.
    if (target.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == source().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery)) {
        if (!target.fragment().isEmpty())
            scrollToAnchor(target.fragment());
        return;
    }
    // Pages beside the guide open in the same language.
    QUrl next = target;
    // setQuery() replaces the link's own query but leaves its fragment, so "b.html#keys" opened
    // from a Japanese page becomes "b.html?lang=ja#keys".
    if (!m_language.isEmpty() && target.path().endsWith(QLatin1String(".html")))
        next.setQuery(QStringLiteral("lang=") + m_language);
    setSource(next);
}

// The folder check is repeated here because pictures and style sheets named by a page arrive
// without passing through follow().
QVariant GuideBrowser::loadResource(int type, const QUrl &name)
{
    // Before the first page is set there is no source to resolve against, so the name is taken as
    // it stands.
    const QUrl url = source().isValid() ? source().resolved(name) : name;
    if (!isInsideFolder(url))
        return {};
    QString path = localPath(url);
    if (type == QTextDocument::HtmlResource) {
        // Remembered from the page address so that follow() can pass it on to the next page.
        m_language = QUrlQuery(url).queryItemValue(QStringLiteral("lang"));
        // "guide.html" in language "ja" reads "guide.ja.html" when there is one.
        const QFileInfo info(path);
        // completeBaseName() drops just the last suffix, so a name with inner dots such as
        // "a.b.html" becomes "a.b.ja.html".
        const QString translated = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
                                   + m_language + QLatin1Char('.') + info.suffix();
        // The language is put into the path after the folder check, so one containing a slash is
        // refused here. Without a language or a translated file, the untranslated page is read.
        if (!m_language.isEmpty() && !m_language.contains(QLatin1Char('/')) && QFile::exists(translated))
            path = translated;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a page that cannot be opened is reported; a missing picture or style sheet leaves
        // the page on show.
        if (type == QTextDocument::HtmlResource)
            Q_EMIT loadFailed(file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    // Text kinds are decoded as UTF-8 here; everything else, such as pictures, is returned as raw
    // bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

QUrl VolcengineGuideView::defaultPage() { return QUrl(QStringLiteral("qrc:/ui/guide/volcengine-setup.html")); }

QUrl VolcengineGuideView::pageURL(const QUrl &page, const QString &language)
{
    QUrl url = page;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), language);
    // Any query already on the page is replaced, so repeated calls do not pile up "lang" items.
    url.setQuery(query);
    return url;
}

VolcengineGuideView::VolcengineGuideView(QUrl page, QWidget *parent) : QWidget(parent), m_page(std::move(page))
{
    // Small enough for half a laptop screen and an 800 × 600 one, with the
    // window's frame: the page wraps to the width and scrolls.
    setMinimumSize(480, 400);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Palette::surfacePanel());
    setPalette(background);

    m_stack = new QStackedLayout(this);
    m_browser = new GuideBrowser(folderOf(m_page), this);
    m_browser->setObjectName(QStringLiteral("guideBrowser"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->document()->setDocumentMargin(24);
    m_stack->addWidget(m_browser);

    m_failurePanel = new QWidget(this);
    auto *column = new QVBoxLayout(m_failurePanel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto *icon = new QLabel(m_failurePanel);
    icon->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 34, Palette::warning(),
                                     devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_failureTitle = new QLabel(m_failurePanel);
    m_failureTitle->setFont(Typography::system(13, QFont::DemiBold));
    column->addWidget(m_failureTitle, 0, Qt::AlignHCenter);
    m_failureText = new QLabel(m_failurePanel);
    m_failureText->setObjectName(QStringLiteral("guideFailureMessage"));
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignHCenter);
    m_failureText->setFont(Typography::caption());
    m_failureText->setMaximumWidth(420);
    column->addWidget(m_failureText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_stack->addWidget(m_failurePanel);

    // Connected before the first load at the end of the constructor: setSource() reads the page at
    // once, and a failure then would otherwise go unheard.
    connect(m_browser, &GuideBrowser::loadFailed, this, &VolcengineGuideView::showFailure);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] {
        retranslateFailure();
        updateLanguage();
    });

    // A missing page is caught before the browser tries it, which gives a translated message
    // instead of the system's error text.
    QFile probe(localPath(m_page));
    if (!isLocal(m_page) || !probe.exists())
        showFailure(L10n::text(L10nKeys::Recognition::guideMissingResource));
    else
        updateLanguage();
}

// Reloads the page when the language really differs, since a revision may change without it. The
// load starts from m_page, so a reader who had followed a link is brought back to the guide's
// first page.
void VolcengineGuideView::updateLanguage()
{
    if (showsFailure())
        return;
    const QString language = LocalizationStore::shared().activeLanguageID();
    // A null string means that nothing has been loaded yet.
    if (!m_loadedLanguage.isNull() && m_loadedLanguage == language)
        return;
    m_loadedLanguage = language;
    m_browser->setSource(pageURL(m_page, language), QTextDocument::HtmlResource);
}

void VolcengineGuideView::showFailure(const QString &message)
{
    // The first failure is kept; later ones do not overwrite its message.
    if (showsFailure())
        return;
    m_failed = true;
    m_failure = message;
    retranslateFailure();
    m_stack->setCurrentWidget(m_failurePanel);
}

void VolcengineGuideView::retranslateFailure()
{
    // The title is looked up again for the current language, while the message is set as it was
    // stored.
    m_failureTitle->setText(L10n::text(L10nKeys::Recognition::guideLoadFailed));
    m_failureText->setText(m_failure);
    Foreground::set(m_failureText, Palette::textSecondary());
}

bool VolcengineGuideView::showsFailure() const { return m_failed; }
QString VolcengineGuideView::failureMessage() const { return m_failure; }
