#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class AppBootstrap;
class AppDependencies;
class QWidget;

// The four single-instance auxiliary windows (settings, help, tutorial, the
// Volcengine guide), opened by id. Opening an id that is open brings its
// window forward. The settings and help windows show a placeholder until the
// start-up check is ready and switch to their content when it becomes ready.
// Closing a window discards its views.
class AuxiliaryWindows : public QObject
{
    Q_OBJECT

public:
    // Builds a window's content for the ready state (null `dependencies` for
    // the windows that need no stores).
    using ContentFactory = std::function<QWidget *(AppDependencies *dependencies)>;

    // `bootstrap` not owned; `mainWindow` (may be null) is where new windows are centred.
    explicit AuxiliaryWindows(AppBootstrap *bootstrap, QWidget *mainWindow = nullptr, QObject *parent = nullptr);
    ~AuxiliaryWindows() override;

    // Replaces the content of a window once the view that owns it exists.
    void setContentFactory(const QString &id, ContentFactory factory);

    // Opens (or brings forward) the window with this id; null for an unknown id.
    QWidget *open(const QString &id);
    // The open window with this id, or null.
    QWidget *window(const QString &id) const;

    struct Scene {
        QString id;
        QSize defaultSize;
        bool needsReady = false;
        QSize placeholderMinimum;
        bool placeholderClosesOnEscape = false;
    };
    static const QList<Scene> &scenes();

private:
    void refreshContent(const QString &id);
    void retitle();
    QWidget *makeContent(const Scene &scene);

    AppBootstrap *m_bootstrap = nullptr;
    QPointer<QWidget> m_mainWindow;
    QHash<QString, QPointer<QWidget>> m_windows;
    QHash<QString, ContentFactory> m_factories;
};
