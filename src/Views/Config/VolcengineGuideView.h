#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QLabel;
class QStackedLayout;

// The page browser of the setup guide: shows only files of the guide's own
// folder (in the language named by the page address's "lang" query item when
// a translation "<name>.<lang>.html" sits beside the page), sends web links to
// the desktop browser and drops every other link. It runs no script.
class GuideBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit GuideBrowser(QUrl folder, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
    // Follows a link the way a click does.
    void follow(const QUrl &link);
    bool isInsideFolder(const QUrl &url) const;

Q_SIGNALS:
    void loadFailed(const QString &description);

private:
    QUrl m_folder;
    QString m_language;
};

// The content of the setup guide window: the local guide page in the
// interface language, reloaded when the language changes, or a failure panel
// when the page is missing or cannot be read (which then stays).
class VolcengineGuideView : public QWidget
{
    Q_OBJECT

public:
    // The guide shipped with the application.
    static QUrl defaultPage();
    // The page address with its query set to "lang=<language>".
    static QUrl pageURL(const QUrl &page, const QString &language);

    explicit VolcengineGuideView(QUrl page = defaultPage(), QWidget *parent = nullptr);

    GuideBrowser *browser() const { return m_browser; }
    bool showsFailure() const;
    QString failureMessage() const;

private:
    void updateLanguage();
    void showFailure(const QString &message);
    void retranslateFailure();

    QUrl m_page;
    QString m_loadedLanguage;
    bool m_failed = false;
    QString m_failure;
    QStackedLayout *m_stack = nullptr;
    GuideBrowser *m_browser = nullptr;
    QWidget *m_failurePanel = nullptr;
    QLabel *m_failureTitle = nullptr;
    QLabel *m_failureText = nullptr;
};
