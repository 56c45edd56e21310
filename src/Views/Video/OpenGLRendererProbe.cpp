#include "Views/Video/OpenGLRendererProbe.h"

#include <QCoreApplication>
#include <QFuture>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace OpenGLRendererProbe {

namespace {

struct Probe {
    // The worker makes the context (which loads the driver) and hands it to
    // the interface thread, where the surface is made and the string read: a
    // surface may be a window on some platforms, and windows live there.
    // Null when no context could be made; unset when the platform allows no
    // context off the interface thread (then it is asked there).
    QFuture<std::optional<QOpenGLContext *>> context;
    bool started = false;
    std::optional<std::optional<QString>> kept;
};

Probe &probe()
{
    static Probe instance;
    return instance;
}

bool onInterfaceThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Reads GL_RENDERER with a context already made; none when it cannot be made current.
std::optional<QString> askWith(QOpenGLContext &context)
{
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return std::nullopt;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

std::optional<QString> askNow()
{
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    return askWith(context);
}

void start()
{
    Probe &state = probe();
    if (!onInterfaceThread() || state.started || state.kept)
        return;
    state.started = true;
    QThread *interfaceThread = QThread::currentThread();
    state.context = QtConcurrent::run([interfaceThread]() -> std::optional<QOpenGLContext *> {
        // Asked here too: the platform answers by making a context of its own,
        // which is what loads the driver.
        if (!QOpenGLContext::supportsThreadedOpenGL())
            return std::nullopt;
        auto context = std::make_unique<QOpenGLContext>();
        if (!context->create())
            return nullptr;
        context->moveToThread(interfaceThread);
        return context.release();
    });
    // A quit before the player asked: the context still goes while the platform is there.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { renderer(); });
}

std::optional<QString> renderer()
{
    Probe &state = probe();
    if (state.kept)
        return *state.kept;
    if (state.started) {
        state.context.waitForFinished();
        const std::optional<QOpenGLContext *> made = state.context.result();
        const std::unique_ptr<QOpenGLContext> context(made.value_or(nullptr));
        if (!made)
            state.kept = askNow();
        else
            state.kept = context ? askWith(*context) : std::nullopt;
    } else {
        state.kept = askNow();
    }
    return *state.kept;
}

} // namespace OpenGLRendererProbe
