#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

// What the segment list needs of the export workflow: starting the export of
// one segment's video or audio, of every segment, or of the whole video's
// audio, and whether a batch run could start now. The export store serves
// it; until then the list offers no export buttons.
class SegmentExportRequester
{
public:
    virtual ~SegmentExportRequester() = default;

    virtual bool isBatchExportAvailable() const = 0;
    virtual void beginSegmentExport(int segmentId) = 0;
    virtual void beginSegmentAudioExport(int segmentId) = 0;
    virtual void beginBatchExport() = 0;
    virtual void beginWholeAudioExport() = 0;
    // Runs `onChange` in `context` whenever isBatchExportAvailable may have changed.
    virtual QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) = 0;
};
