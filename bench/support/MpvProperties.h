#pragma once

// Properties given on a benchmark's command line ("--mpv=name=value"), set on
// a player's mpv to try them.
#include <QString>
#include <QStringList>

#include <mpv/client.h>

#include <cstdio>

namespace MpvProperties {

// Sets each "name=value" on `mpv`; says which ones mpv refused.
inline void set(mpv_handle *mpv, const QStringList &options)
{
    for (const QString &option : options) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq <= 0 || mpv_set_property_string(mpv, option.left(eq).toUtf8().constData(),
                                                option.mid(eq + 1).toUtf8().constData()) < 0)
            std::fprintf(stderr, "mpv refused %s\n", qPrintable(option));
    }
}

} // namespace MpvProperties
