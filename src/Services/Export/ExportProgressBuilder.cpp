/*
 * Works out the percentages and elapsed time of one ffmpeg run and copies them, with the encode
 * settings, into a progress record. A caller turns lengths into microseconds first, passes the
 * result to calculateProgress as the total, then hands the percentages to buildProgressState.
 * Nothing is kept between calls.
 */
#include "Services/Export/ExportProgressBuilder.h"

#include "Foundation/FormatUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ExportProgressBuilder {

namespace {

// A finite percentage within 0…100.
double bounded(double percent)
{
    // Negated so that NaN, which compares false with everything, also becomes 0, as negative
    // values do.
    if (!(percent > 0))
        return 0;
    return std::min(100.0, percent);
}

QString megabits(double mbps)
{
    return QString::number(mbps, 'f', 1) + QStringLiteral(" Mbps");
}

} // namespace

qint64 lengthMicroseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double micro = seconds * 1000000.0;
    // The largest qint64 rounds up to 2^63 as a double, so equality is already out of range and
    // must be caught before the cast, whose result would be undefined.
    if (micro >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(micro);
}

Percentages calculateProgress(qint64 outTimeMicroseconds, qint64 totalMicroseconds, int outputIndex,
                              int totalSegments, Clock::time_point startTime, Clock::time_point now)
{
    Percentages result;
    // A total below one microsecond leaves the percentage at 0 rather than dividing by zero.
    if (totalMicroseconds >= 1)
        result.segmentPercent = bounded(double(outTimeMicroseconds) / double(totalMicroseconds) * 100.0);
    if (totalSegments >= 1) {
        // outputIndex counts from 1, so the outputs before it count as complete. Output 2 of 4 at
        // 50% gives 25 + 12.5 = 37.5.
        result.overallPercent = bounded(double(outputIndex - 1) / double(totalSegments) * 100.0
                                        + result.segmentPercent / double(totalSegments));
    }
    const double seconds = std::chrono::duration<double>(now - startTime).count();
    result.elapsed = FormatUtils::duration(std::max(0.0, seconds));
    return result;
}

ExportProgressState buildProgressState(const FFmpegProgress &progress, const Percentages &percentages,
                                       const SegmentExportSettings &settings, const QStringList &effectiveParams,
                                       const QStringList &configParams, ExportFormat resolvedFormat, int segmentIndex,
                                       int outputIndex, int totalSegments)
{
    ExportProgressState state;
    state.segmentIndex = segmentIndex;
    state.segmentOutputIndex = outputIndex;
    state.segmentPercent = percentages.segmentPercent;
    state.overallPercent = percentages.overallPercent;
    state.totalSegments = totalSegments;
    state.currentSegment = outputIndex;
    state.frame = progress.frame;
    state.fps = progress.fps;
    state.bitrate = progress.bitrate;
    state.totalSize = progress.totalSize;
    state.speed = progress.speed;
    state.outTime = progress.outTime;
    state.elapsed = percentages.elapsed;

    state.exportType = rawValue(settings.type);
    // A preset is reported by its id; one without an id keeps the raw value of its type.
    if ((settings.type == ExportType::userPreset || settings.type == ExportType::builtinPreset) && settings.presetId)
        state.exportType = *settings.presetId;
    state.exportFormat = resolvedFormat == ExportFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
    if (settings.size)
        state.exportSize = QString::number(*settings.size) + QLatin1Char('p');
    // Two fixed decimals: 30 becomes "30.00". A non-finite rate leaves the field unset.
    if (settings.fps && std::isfinite(*settings.fps))
        state.exportFps = QString::number(*settings.fps, 'f', 2);

    state.exportIsHardware = settings.useHardwareEncoder;
    // Only the branch of the encoder in use fills its fields, so a CRF stored beside hardware
    // settings does not appear in the record of a hardware encode.
    if (settings.useHardwareEncoder) {
        if (const auto hardware = settings.selectedHardware()) {
            state.exportRateControlMode = rawValue(hardware->mode);
            if (hardware->quality)
                state.exportHardwareQuality = QString::number(*hardware->quality);
            if (hardware->bitrateMbps && std::isfinite(*hardware->bitrateMbps))
                state.exportHardwareBitrate = megabits(*hardware->bitrateMbps);
        }
    } else {
        if (settings.rateControlMode)
            state.exportRateControlMode = rawValue(*settings.rateControlMode);
        if (settings.crf)
            state.exportCrf = QString::number(*settings.crf);
        if (settings.bitrate && std::isfinite(*settings.bitrate))
            state.exportBitrate = megabits(*settings.bitrate);
        if (settings.preset)
            state.exportPreset = rawValue(*settings.preset);
    }
    state.exportParams = effectiveParams;
    state.configParams = configParams;
    return state;
}

} // namespace ExportProgressBuilder
