#pragma once

#include <QString>
#include <QStringList>

// One progress snapshot of a running export, as the export workflow shows it.
// A fresh record is all zeros, empty texts, false and empty lists.
struct ExportProgressState {
    int segmentIndex = 0;         // index of the segment in the segment list
    int segmentOutputIndex = 0;   // 1-based ordinal of the output within the run
    double segmentPercent = 0;    // 0...100
    double overallPercent = 0;    // 0...100
    int totalSegments = 0;        // outputs in the run
    int currentSegment = 0;       // ordinal shown to the user
    QString frame;
    QString fps;
    QString bitrate;
    QString totalSize;
    QString speed;
    QString outTime;
    QString elapsed;              // "%d:%02d:%02d" since the run started
    double outputElapsedSeconds = 0; // since this output's ffmpeg started
    QString exportType;
    QString exportFormat;
    QString exportSize;
    QString exportFps;
    QString exportRateControlMode;
    QString exportCrf;
    QString exportBitrate;
    QString exportPreset;
    bool exportIsHardware = false;
    QString exportHardwareQuality;
    QString exportHardwareBitrate;
    QStringList exportParams;
    QStringList configParams;

    bool operator==(const ExportProgressState &) const = default;
};
