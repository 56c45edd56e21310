#include "Services/VideoPacketTimes.h"

#include "Foundation/JsonInput.h"
#include "Services/CutCommandBuilder.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Json = nlohmann::json;

// ffprobe writes times with six decimals: a frame that starts within this of
// an end starts at that end.
constexpr double kTimeTolerance = 1e-6;

// A time of ffprobe's JSON: a text ("5.000000") or a number; none when the
// key is missing (ffprobe leaves out what it does not know) or unreadable.
std::optional<double> timeField(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    double value = NAN;
    if (found->is_number()) {
        value = found->get<double>();
    } else if (found->is_string()) {
        bool ok = false;
        value = QString::fromStdString(found->get<std::string>()).toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString VideoPacketTimes::readIntervals(QList<double> ends, double containerStart)
{
    ends.removeIf([](double end) { return !std::isfinite(end); });
    std::sort(ends.begin(), ends.end());
    QList<std::pair<double, double>> spans;
    for (const double end : std::as_const(ends)) {
        const double from = std::max(0.0, end + containerStart - margin);
        const double to = end + containerStart + margin;
        if (!spans.isEmpty() && from <= spans.last().second)
            spans.last().second = to;
        else
            spans.append({from, to});
    }
    QStringList intervals;
    for (const auto &[from, to] : std::as_const(spans))
        intervals.append(CutCommandBuilder::formatSeconds(from) + QLatin1Char('%')
                         + CutCommandBuilder::formatSeconds(to));
    return intervals.join(QLatin1Char(','));
}

double VideoPacketTimes::containerStart(const QByteArray &fullReport)
{
    const Json root = JsonInput::parseOrDiscarded(fullReport);
    if (!root.is_object())
        return 0;
    const auto format = root.find("format");
    if (format == root.end() || !format->is_object())
        return 0;
    return timeField(*format, "start_time").value_or(0);
}

std::optional<VideoPacketTimes> VideoPacketTimes::parse(const QByteArray &answer, double containerStart)
{
    const Json root = JsonInput::parseOrDiscarded(answer);
    if (!root.is_object())
        return std::nullopt;
    VideoPacketTimes times;
    times.m_containerStart = std::isfinite(containerStart) ? containerStart : 0;
    const auto packets = root.find("packets");
    // No packet at all (no video stream, ends past the last frame) reads as "packets": [] or not at all.
    if (packets == root.end())
        return times;
    if (!packets->is_array())
        return std::nullopt;
    // Every frame has a presentation time of its own: one seen before was read
    // again by an interval whose seek landed inside the one before.
    QSet<qint64> seen;
    for (const Json &entry : *packets) {
        if (!entry.is_object())
            return std::nullopt;
        const Packet packet{timeField(entry, "pts_time"), timeField(entry, "dts_time")};
        if (packet.pts) {
            const qint64 key = std::llround(*packet.pts * 1e6);
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        if (packet.pts && packet.dts)
            times.m_longestReorder = std::max(times.m_longestReorder, *packet.pts - *packet.dts);
        times.m_packets.append(packet);
    }
    return times;
}

double VideoPacketTimes::decodeLimit(double start, double end) const
{
    const double keepAll = end - start;
    // Each interval is read up to the first packet shown `margin` after its
    // end; with longer reordering, packets shown before the end could lie
    // beyond what was read.
    if (m_longestReorder >= margin / 2)
        return keepAll;
    const double endTime = end + m_containerStart;
    qsizetype lastShownBefore = -1;
    for (qsizetype i = 0; i < m_packets.size(); ++i) {
        const Packet &packet = m_packets.at(i);
        if (packet.pts && *packet.pts < endTime - kTimeTolerance)
            lastShownBefore = i;
    }
    if (lastShownBefore < 0 || lastShownBefore + 1 >= m_packets.size())
        return keepAll;
    const Packet &kept = m_packets.at(lastShownBefore);
    const Packet &next = m_packets.at(lastShownBefore + 1);
    if (!kept.dts || !next.dts || *next.dts <= *kept.dts || *next.dts >= endTime)
        return keepAll;
    // What is dropped must be known to be shown at or after the end, up to
    // where "-t" stops copying.
    for (qsizetype i = lastShownBefore + 1; i < m_packets.size(); ++i) {
        const Packet &packet = m_packets.at(i);
        if (!packet.pts || !packet.dts)
            return keepAll;
        if (*packet.dts >= endTime)
            break;
    }
    // Halfway between the two decoding times: ffmpeg rounds the seek to whole
    // microseconds and then to the stream's time base.
    return (*kept.dts + *next.dts) / 2 - (start + m_containerStart);
}
