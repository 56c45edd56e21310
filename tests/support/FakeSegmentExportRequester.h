/*
 * Starts no export: each begin call appends one line of text to `calls`, so a test can compare
 * kinds, ids and order in a single list.
 */
#pragma once

#include "Stores/Segment/SegmentExportRequester.h"
#include "support/BackgroundTaskFakes.h"

#include <QList>
#include <QString>

// The export workflow as the segment list sees it: records every call.
class FakeSegmentExportRequester final : public ChangeNotifier, public SegmentExportRequester
{
public:
    bool isBatchExportAvailable() const override { return batchAvailable; }
    // For segment 3 this adds "video 3", and the audio variant "audio 3".
    void beginSegmentExport(int segmentId) override { calls << QStringLiteral("video %1").arg(segmentId); }
    void beginSegmentAudioExport(int segmentId) override { calls << QStringLiteral("audio %1").arg(segmentId); }
    void beginBatchExport() override { calls << QStringLiteral("batch"); }
    void beginWholeAudioExport() override { calls << QStringLiteral("whole audio"); }
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override
    {
        return observeChanges(context, std::move(onChange));
    }

    // A plain field: assigning it runs no observer callback by itself.
    bool batchAvailable = true;
    QStringList calls;
};
