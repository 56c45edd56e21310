#pragma once

#include <QtGlobal>

// What an export request asks for.
struct ExportRequestKind {
    enum class Case {
        segment,      // one segment (payload: its id)
        segmentAudio, // the audio of one segment (payload: its id)
        batch,        // every exportable segment of the video
        wholeAudio,   // the audio of the whole video
    };

    Case kind = Case::batch;
    qint64 segmentId = 0; // payload of segment and segmentAudio; 0 otherwise

    static ExportRequestKind segment(qint64 id) { return {Case::segment, id}; }
    static ExportRequestKind segmentAudio(qint64 id) { return {Case::segmentAudio, id}; }
    static ExportRequestKind batch() { return {Case::batch, 0}; }
    static ExportRequestKind wholeAudio() { return {Case::wholeAudio, 0}; }

    friend bool operator==(const ExportRequestKind &, const ExportRequestKind &) = default;
};
