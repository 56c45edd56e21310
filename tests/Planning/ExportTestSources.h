/*
 * Builds probed sources, settings records and hardware entries with few arguments. Each helper
 * returns by value, so a test can change its own copy without touching another's.
 */
#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"

#include <QString>

// Probed sources and settings records shared by the export engine's tests.
namespace ExportTestSources {

inline VideoInfo video(const char *codec, int width, int height, double frameRate, const char *pixFmt = "yuv420p",
                       const char *format = "mp4")
{
    VideoInfo v;
    v.codecName = QString::fromLatin1(codec);
    v.width = width;
    v.height = height;
    v.frameRate = frameRate;
    v.pixFmt = QString::fromLatin1(pixFmt);
    v.format = QString::fromLatin1(format);
    // The same length for each source; a test that depends on another one sets it on the returned
    // value.
    v.duration = 10;
    return v;
}

// A transcode record as the export engine makes them (parameter version 2).
inline SegmentExportSettings custom()
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.paramVersion = 2;
    return s;
}

inline SegmentExportSettings ofType(ExportType type)
{
    // Starting from custom() keeps the parameter version the same for each type.
    SegmentExportSettings s = custom();
    s.type = type;
    return s;
}

inline HardwareEngineSetting hwQuality(HardwareEngine e, std::optional<qint64> q)
{
    // Only the value that belongs to the mode is passed on, the other stays empty. An empty q
    // gives a quality entry with no value at all.
    return {e, HardwareControlMode::quality, q, std::nullopt};
}

inline HardwareEngineSetting hwBitrate(HardwareEngine e, std::optional<double> mbps)
{
    return {e, HardwareControlMode::bitrate, std::nullopt, mbps};
}

inline QString joined(const QStringList &args)
{
    // For comparing or searching as text only: an argument with a space in it looks like two.
    return args.join(QLatin1Char(' '));
}

} // namespace ExportTestSources
