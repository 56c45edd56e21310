/*
 * Turns one export draft into the strings and labelled choices shown beside its controls. The
 * methods read the draft through the reference m_d and keep no results, so they can be called in
 * any order, give fresh text after the draft changes, and need the draft to outlive this object.
 * summaryText builds on outputSizeText and fpsOutputText, so a change to either also shows in the
 * summary line. Methods returning an optional give no value when there is nothing to say; the
 * plain strings switch to another wording when the source's video info is missing.
 */
#include "Planning/ExportParamsTexts.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Models/LocalizedDomain.h"
#include "Planning/ExportParamsBuilder.h"

#include <cmath>

namespace K = L10nKeys::ExportParams;

namespace {

// Margin for comparing frame rates held as floating point: a target of 29.9705 against a source of
// 29.97 does not count as higher.
constexpr double kTolerance = 0.001;

const QString kDot = QStringLiteral(" · ");
const QString kTimes = QStringLiteral(" × ");
// Takes the place of a single unknown field, so the other fields of the source summary can still
// be shown.
const QString kDash = QStringLiteral("—");

QString fullWidthParenthesised(const QString &text)
{
    return QStringLiteral("（") + text + QStringLiteral("）");
}

} // namespace

// The draft's size is the length of the output's short edge; the long edge is worked out from the
// source's aspect ratio. With size 720, a 1920 × 1080 source gives 1920 * 720 / 1080 = 1280 and
// the text "1280 × 720", while a 1080 × 1920 source gives "720 × 1280". Without a size the
// source's own dimensions are shown.
QString ExportParamsTexts::outputSizeText() const
{
    const VideoInfo *vi = m_d.videoInfo();
    if (!m_d.draft().size) {
        if (!vi)
            return L10n::text(K::sizeSourceShort);
        return L10n::text(K::sizeSourceOut, {QString::number(vi->width) + kTimes + QString::number(vi->height)});
    }
    const qint64 s = *m_d.draft().size;
    // Without positive source dimensions there is no ratio to scale by, so only the short edge is
    // known. This check also keeps the divisions below from dividing by zero.
    if (!vi || vi->width < 1 || vi->height < 1)
        return QString::number(s) + QStringLiteral(" × ?");
    const double w = vi->width;
    const double h = vi->height;
    // Portrait sources have the width as their short edge, so the size goes first. Square sources
    // take the other branch, where both sides start from the same number.
    if (w < h)
        return QString::number(s) + kTimes + QString::number(ExportParamsDraft::even(qint64(std::trunc(h * double(s) / w))));
    return QString::number(ExportParamsDraft::even(qint64(std::trunc(w * double(s) / h)))) + kTimes + QString::number(s);
}

QString ExportParamsTexts::fpsOutputText() const
{
    if (!m_d.draft().fps) {
        // Written as a negated comparison so that a NaN rate is treated as unknown, just like zero
        // or a negative one.
        if (!m_d.videoInfo() || !(m_d.videoInfo()->frameRate > 0))
            return L10n::text(K::fpsSourceShort);
        return L10n::text(K::fpsSourceOut, {ExportParamsDraft::formatFPS(m_d.videoInfo()->frameRate)});
    }
    return L10n::text(K::fpsTargetOut, {ExportParamsDraft::formatFPS(*m_d.draft().fps)});
}

std::optional<QString> ExportParamsTexts::sizeWarning() const
{
    // Only a size entered in custom mode can raise this warning; any other mode returns before the
    // source is looked at.
    if (m_d.sizeMode() != ExportParamsDraft::PictureMode::custom || !m_d.draft().size)
        return std::nullopt;
    const auto edge = ExportParamsBuilder::sourceShortEdge(m_d.videoInfo());
    // An equal edge is not upscaling. A 1080 source with size 1080 gives no warning, and a 720
    // source with size 1080 gives one that quotes 720, the source's edge.
    if (!edge || *edge >= *m_d.draft().size)
        return std::nullopt;
    return L10n::text(K::sizeUpscaleWarning, {*edge});
}

std::optional<QString> ExportParamsTexts::fpsWarning() const
{
    if (m_d.fpsMode() != ExportParamsDraft::PictureMode::custom || !m_d.draft().fps || !m_d.videoInfo())
        return std::nullopt;
    // Warns only when the target exceeds the source by more than the tolerance. The message quotes
    // the target rate, unlike the size warning, which quotes the source.
    if (!(*m_d.draft().fps > m_d.videoInfo()->frameRate + kTolerance))
        return std::nullopt;
    return L10n::text(K::fpsUpscaleWarning, {ExportParamsDraft::formatFPS(*m_d.draft().fps)});
}

QString ExportParamsTexts::sourceSummary() const
{
    if (!m_d.videoInfo())
        return L10n::text(K::sourceUnknown);
    const VideoInfo &vi = *m_d.videoInfo();
    const QString size = QString::number(vi.width) + kTimes + QString::number(vi.height);
    // Rate, codec and pixel format each fall back to the dash on their own, so one missing field
    // does not hide the rest.
    const QString fps = vi.frameRate > 0 ? ExportParamsDraft::formatFPS(vi.frameRate) : kDash;
    const QString codec = vi.codecName.isEmpty() ? kDash : vi.codecName.toUpper();
    const QString pix = vi.pixFmt.isEmpty() ? kDash : vi.pixFmt;
    return L10n::text(K::sourceSummary, {size, fps, codec, pix});
}

QString ExportParamsTexts::summaryText() const
{
    QString rate;
    // Bit rate mode is tested first because it applies with or without hardware encoding. Only
    // then does the encoder decide how the quality value is labelled: a localized word for
    // hardware, "CRF" for software, since the two are different scales.
    if (m_d.isBitrateMode())
        rate = ExportParamsDraft::formatNumber(m_d.currentBitrate()) + QStringLiteral(" Mbps");
    else if (m_d.isHardwareActive())
        rate = L10n::text(K::qualityShort) + QLatin1Char(' ') + QString::number(m_d.qualityValue());
    else
        rate = QStringLiteral("CRF ") + QString::number(m_d.qualityValue());
    return QStringList{outputSizeText(), fpsOutputText(), m_d.codecDisplayName(), rate, m_d.encoderName()}.join(kDot);
}

QString ExportParamsTexts::estimateText() const
{
    // The draft gives no estimate when it cannot work one out, and the text then says so instead
    // of showing a number.
    if (auto mb = m_d.estimatedMegabytes())
        return L10n::text(K::estimateBitrate, {ExportParamsDraft::formatNumber(*mb)});
    return L10n::text(K::estimateUnavailable);
}

QString ExportParamsTexts::formatNote() const
{
    // The codec is tested before the container, so a ProRes export in mov shows the ProRes note
    // and not the mov one.
    if (m_d.resolvedCodec() == ResolvedVideoCodec::prores)
        return L10n::text(K::formatProresNote);
    if (m_d.draft().format == ExportFormat::mov)
        return L10n::text(K::formatMovNote);
    return L10n::text(K::formatMp4Note);
}

std::optional<QString> ExportParamsTexts::codecHint() const
{
    // An unsupported source codec outranks the hints below: when it applies, the ProRes and AV1
    // texts are not reached.
    if (!m_d.followSupported())
        return L10n::text(K::codecFollowUnsupported);
    switch (m_d.resolvedCodec()) {
    case ResolvedVideoCodec::prores: return L10n::text(K::codecProresHint);
    case ResolvedVideoCodec::av1:
        // AV1 is the one codec here whose text depends on the container: a warning for mov, a
        // plain hint otherwise.
        return L10n::text(m_d.draft().format == ExportFormat::mov ? K::codecAV1MovWarning : K::codecAV1Hint);
    default: return std::nullopt;
    }
}

QList<ExportParamsTexts::Hint> ExportParamsTexts::transcodeHintTexts() const
{
    QList<Hint> result;
    // The builder decides which hints apply; here each one gets its wording and the same warning
    // level.
    for (const auto &hint : ExportParamsBuilder::transcodeHints(m_d.resolvedCodec(), m_d.videoInfo()))
        result.append(Hint{hint.parameterText(), HintLevel::warning});
    return result;
}

QString ExportParamsTexts::followSubtitle() const
{
    // With no source info an empty codec name is passed on, which leaves the wording for that case
    // to codecName.
    return L10n::text(K::codecFollowNote, {ExportParamsDraft::codecName(m_d.videoInfo() ? m_d.videoInfo()->codecName : QString())});
}

ExportParamsTexts::Options<HardwareControlMode> ExportParamsTexts::controlOptions() const
{
    // Only the labels change with hardware encoding. The option values stay the same, so a stored
    // choice remains valid when the encoder changes.
    const bool hw = m_d.isHardwareActive();
    return {{HardwareControlMode::quality, L10n::text(hw ? K::controlQualityHW : K::controlQualitySW)},
            {HardwareControlMode::bitrate, L10n::text(hw ? K::controlBitrateHW : K::controlBitrateSW)}};
}

ExportParamsTexts::Options<HardwareEngine> ExportParamsTexts::engineOptions() const
{
    Options<HardwareEngine> result;
    // For ProRes, engines that are not local are dropped; for other codecs they stay in the list
    // with a "not supported" label. The ProRes list is therefore empty when no engine is local.
    const bool prores = m_d.resolvedCodec() == ResolvedVideoCodec::prores;
    for (HardwareEngine engine : allCases<HardwareEngine>()) {
        if (prores && !HardwareEngines::isLocal(engine))
            continue;
        QString label = HardwareEngines::displayName(engine);
        if (!HardwareEngines::isLocal(engine))
            label += fullWidthParenthesised(L10n::text(K::engineNotSupported));
        result.append({engine, label});
    }
    return result;
}

ExportParamsTexts::Options<QString> ExportParamsTexts::speedOptions() const
{
    // The option values come from two separate sets: "0" to "13" for AV1, the raw preset names for
    // the other codecs. A value picked under one has no match in the other, so callers must read
    // it together with the resolved codec.
    Options<QString> result;
    if (m_d.resolvedCodec() == ResolvedVideoCodec::av1) {
        for (int n = 0; n <= 13; ++n) {
            QString label = QString::number(n);
            // Only the two ends of the scale carry a word; the numbers between them stand alone.
            if (n == 0)
                label += fullWidthParenthesised(L10n::text(K::speedSlowest));
            else if (n == 13)
                label += fullWidthParenthesised(L10n::text(K::speedFastest));
            result.append({QString::number(n), label});
        }
        return result;
    }
    for (EncoderPreset preset : allCases<EncoderPreset>())
        result.append({rawValue(preset), LocalizedDomain::encoderPreset(preset)});
    return result;
}

QString ExportParamsTexts::speedNote() const
{
    return L10n::text(m_d.resolvedCodec() == ResolvedVideoCodec::av1 ? K::speedAV1Note : K::speedNote);
}

QString ExportParamsTexts::audioNote() const
{
    if (!m_d.videoInfo())
        return L10n::text(K::audioSourceUnavailable);
    // Trimmed first, so a codec name of white space alone counts as no audio track. A named codec
    // without a bit rate is reported as unavailable instead, because a track does exist.
    const QString codec = m_d.videoInfo()->audioCodecName.trimmed();
    if (codec.isEmpty())
        return L10n::text(K::audioNoTrack);
    if (!m_d.videoInfo()->audioBitrateKbps)
        return L10n::text(K::audioSourceUnavailable);
    return L10n::text(K::audioSourceInfo, {codec.toUpper(), *m_d.videoInfo()->audioBitrateKbps});
}

std::optional<QString> ExportParamsTexts::engineWarning() const
{
    // The chosen engine matters only while hardware encoding is active, so an engine that is not
    // local stays unmentioned under software encoding.
    if (!m_d.isHardwareActive() || HardwareEngines::isLocal(m_d.draft().engine))
        return std::nullopt;
    return L10n::text(K::engineUnsupported, {HardwareEngines::displayName(m_d.draft().engine)});
}

std::optional<QString> ExportParamsTexts::encodingNote() const
{
    // The note names AV1; ProRes (no hardware path on this platform) shows the
    // disabled choice with the software encoder in the advanced card instead.
    if (m_d.resolvedCodec() == ResolvedVideoCodec::av1)
        return L10n::text(K::hardwareUnsupported);
    return std::nullopt;
}

QString ExportParamsTexts::advancedSummary() const
{
    // The encoder always comes first. The other two parts appear for opposite states: faststart
    // when it is on, metadata when it is not preserved.
    QStringList parts{m_d.encoderName()};
    if (m_d.draft().faststart)
        parts.append(L10n::text(K::faststartShort));
    if (!m_d.draft().preserveMetadata)
        parts.append(L10n::text(K::metadataStripShort));
    return parts.join(kDot);
}

QString ExportParamsTexts::fixedProfileLabel() const
{
    // Uses the same hardware test as profileNote, so the label and the note beside it describe the
    // same case.
    return m_d.isHardwareActive() ? L10n::text(K::profileAuto) : QStringLiteral("Main");
}

QString ExportParamsTexts::profileNote() const
{
    return L10n::text(m_d.isHardwareActive() ? K::profileNoteHardware : K::profileNoteMain);
}

ExportParamsTexts::Options<ExportProfile> ExportParamsTexts::profileOptions() const
{
    // "High" and "Main" are profile names of the codec standard and stay untranslated; only the
    // automatic choice has a localized label.
    return {{ExportProfile::auto_, L10n::text(K::profileAuto)},
            {ExportProfile::high, QStringLiteral("High")},
            {ExportProfile::main, QStringLiteral("Main")}};
}
