#pragma once

// What a bench of the application's windows sets up before its application
// object: the allocator as the application sets it, an X server (XServer.h)
// and folders of its own for data and settings, so that nothing the user keeps
// is read or written. The folders go when the object does.
#include "Platform/MallocPolicy.h"
#include "XServer.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class WindowBenchHome
{
public:
    WindowBenchHome(int argc, char **argv) : m_started(argc, argv)
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("XDG_DATA_HOME", filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", configFolder().toUtf8());
    }

    QString filePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }
    QString configFolder() const { return filePath(QStringLiteral("config")); }

private:
    // First, before anything is allocated or a thread runs.
    struct Started {
        Started(int argc, char **argv)
        {
            MallocPolicy::apply();
            XServer::ensure(argc, argv);
        }
    } m_started;
    QTemporaryDir m_folder;
};
