#pragma once

#include <QObject>
#include <QString>

// What the subtitle overlay over the video reads: the text of the cue under
// the playhead. The subtitle store provides it; until then there is none and
// no overlay is shown.
class CurrentSubtitleSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty while no cue is under the playhead.
    virtual QString currentSubtitle() const = 0;

Q_SIGNALS:
    void currentSubtitleChanged();
};
