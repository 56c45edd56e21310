/*
 * Turns export settings into the plan of a run, into a preview plan and into the preview's text.
 * Both plans come from ExportParamsBuilder and pass through withStreams, which lets
 * ExportStreamSelection choose streams from the arguments planned so far. streamSelection repeats
 * these steps but returns the selection itself, so it must stay in step with makePlan. The flag
 * given to the builder is true for a preview and false for a run.
 */
#include "Planning/ExportCommandPlanner.h"

#include "Localization/L10nKeys/CommandPreview.h"
#include "Localization/L10nRuntime.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExtraParamsTextCodec.h"

#include <algorithm>

namespace ExportCommandPlanner {

namespace {

// The source's streams the plan keeps, placed after its codec choices (which
// they refine) and before the extra parameters (which the user may refine
// them with). A plan replayed from a snapshot holds the extra parameters
// already: the streams go after it.
std::optional<ExportCommandPlan> withStreams(std::optional<ExportCommandPlan> plan,
                                             const SegmentExportSettings &exportSettings, const VideoInfo *videoInfo)
{
    // Without video information there are no streams to choose from, so the plan goes on
    // unchanged; a missing plan stays missing.
    if (!plan || !videoInfo)
        return plan;
    const ExportFormat container = ExportParamsBuilder::resolvedOutputContainer(exportSettings, videoInfo);
    // The arguments are read before this function fills in streamArgs, so the selection does not
    // see its own result.
    ExportStreamSelection::Selection selection = ExportStreamSelection::select(*videoInfo, container, plan->effectiveArgs());
    plan->streamArgs = std::move(selection.args);
    plan->extractions = std::move(selection.extractions);
    // A subtitle stream with any fate but leftOut counts, so a converted one sets the flag as
    // well. The moves above took other members; outcomes is still whole.
    plan->keepsSubtitles = std::any_of(selection.outcomes.cbegin(), selection.outcomes.cend(), [](const auto &outcome) {
        return outcome.stream.kind == SourceStream::Kind::subtitle
            && outcome.fate != ExportStreamSelection::Fate::leftOut;
    });
    return plan;
}

} // namespace

ExportCommandPlan makePlan(const SegmentExportSettings &exportSettings, const VideoInfo *videoInfo,
                           const QString &sourceAudioCodec, const std::optional<ResolvedPathSnapshot> &snapshotPath)
{
    // A missing plan becomes an empty one here. makePreviewPlan keeps the optional instead, which
    // is how previewCommand knows to show the "unavailable" text.
    return withStreams(ExportParamsBuilder::makePlan(exportSettings, videoInfo, sourceAudioCodec, false, snapshotPath),
                       exportSettings, videoInfo)
        .value_or(ExportCommandPlan{});
}

std::optional<ExportCommandPlan> makePreviewPlan(const SegmentExportSettings &exportSettings,
                                                 const VideoInfo *videoInfo)
{
    return withStreams(ExportParamsBuilder::makePlan(exportSettings, videoInfo, QString(), true, std::nullopt),
                       exportSettings, videoInfo);
}

ExportStreamSelection::Selection streamSelection(const SegmentExportSettings &exportSettings,
                                                 const VideoInfo &videoInfo, const QString &sourceAudioCodec)
{
    // Planned without a snapshot path, so the answer follows from the settings as they are now.
    const std::optional<ExportCommandPlan> plan =
        ExportParamsBuilder::makePlan(exportSettings, &videoInfo, sourceAudioCodec, false, std::nullopt);
    if (!plan)
        return {};
    return ExportStreamSelection::select(
        videoInfo, ExportParamsBuilder::resolvedOutputContainer(exportSettings, &videoInfo), plan->effectiveArgs());
}

bool copiesVideo(const ExportCommandPlan &plan)
{
    static const QStringList videoCodecOptions{QStringLiteral("-c"), QStringLiteral("-codec"), QStringLiteral("-c:v"),
                                               QStringLiteral("-codec:v"), QStringLiteral("-vcodec")};
    const QStringList arguments = plan.effectiveArgs();
    // Stays false when no codec is named, since ffmpeg then picks an encoder. Each later option
    // overwrites the result: "-c:v libx264 -c copy" ends as true.
    bool copies = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Leaves at once, so "-vn" wins wherever it stands, even after a "copy".
        if (arguments.at(i) == QLatin1String("-vn"))
            return false;
        // An option in last place has no value to read, hence the bounds check.
        if (i + 1 < arguments.size() && videoCodecOptions.contains(arguments.at(i)))
            copies = arguments.at(i + 1) == QLatin1String("copy");
    }
    return copies;
}

namespace {

// Each argument as one word: one that holds white space or a quote is quoted,
// so the preview shows where every argument begins and ends (ffmpeg gets them
// one by one, never through a shell).
QString previewArguments(const QStringList &arguments)
{
    QStringList words;
    words.reserve(arguments.size());
    // An empty argument is written as a pair of quotes; joined as it is, it would leave only a
    // space and go unnoticed.
    for (const QString &argument : arguments)
        words.append(argument.isEmpty() ? QStringLiteral("\"\"") : ExtraParamsTextCodec::format({argument}));
    return words.join(QLatin1Char(' '));
}

} // namespace

QString previewCommand(const SegmentExportSettings &exportSettings, ExportFormat format, const VideoInfo *videoInfo)
{
    auto plan = makePreviewPlan(exportSettings, videoInfo);
    if (!plan)
        return L10nRuntime::text(L10nKeys::CommandPreview::unavailable);

    const QString start = L10nRuntime::text(L10nKeys::CommandPreview::startTime);
    const QString source = L10nRuntime::text(L10nKeys::CommandPreview::sourceVideo);
    const QString duration = L10nRuntime::text(L10nKeys::CommandPreview::duration);
    const QString output = L10nRuntime::text(L10nKeys::CommandPreview::outputFile);

    QStringList lines;
    lines << QStringLiteral("ffmpeg -y -ss <") + start + QStringLiteral("> -noautorotate -i \"<") + source
            + QStringLiteral(">\" -t <") + duration + QStringLiteral("> -nostats -progress pipe:2 \\");
    // The order of this list is the order of the preview's lines, with the streams ahead of the
    // extra parameters. The pointers refer to the local plan, which outlives the loop.
    for (const QStringList *group : {&plan->metadataArgs, &plan->videoArgs, &plan->encoderArgs, &plan->audioArgs,
                                     &plan->streamArgs, &plan->extraArgs}) {
        if (!group->isEmpty())
            lines << previewArguments(*group);
    }
    // Either source can ask for mov: a format of mp4 whose container resolves to mov still shows
    // ".mov". Anything else shows ".mp4".
    const bool mov = ExportParamsBuilder::resolvedOutputContainer(exportSettings, videoInfo) == ExportFormat::mov
        || format == ExportFormat::mov;
    lines << QStringLiteral("\"<") + output + QStringLiteral(">.") + (mov ? QStringLiteral("mov") : QStringLiteral("mp4"))
            + QLatin1Char('"');
    return lines.join(QLatin1Char('\n'));
}

} // namespace ExportCommandPlanner
