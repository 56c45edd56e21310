// Subtitle files at scale. Targets: a 100,000-cue SRT parsed in under 300 ms,
// with Windows line endings within 1.2 times the time of plain ones,
// validated in under 100 ms and exported in under 100 ms; a 50,000-cue document
// decoded and encoded in under 1 s each; a 40 MiB SubRip or WebVTT file of lines
// holding "-->" that are no timing lines read and reviewed in under 2 s, with
// one warning (beside the finding that it holds no cue) and a peak of memory
// within five times the file's size.
#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"

#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// Each cue fills the first 1.5 s of a 2 s slot, so the cues come in time order and never overlap:
// i = 1 runs from 2000 to 3500 ms. Speakers, words and annotations are added only when rich is
// set, which the decode and encode benchmarks do to give the document format its nested data.
std::vector<SubtitleCue> cues(int count, bool rich)
{
    std::vector<SubtitleCue> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        SubtitleCue cue;
        cue.id = SubtitleCue::positionalId(i + 1);
        // The index is widened before the multiplication; as a plain int the product would
        // overflow from i = 1,073,742 on.
        cue.startMs = qint64(i) * 2000;
        cue.endMs = cue.startMs + 1500;
        // The line break inside the text gives each cue two text lines, so the SRT benchmarks also
        // cover cues whose text spans lines.
        cue.text = QStringLiteral("Line %1 of the subtitles,\nwith a second line").arg(i);
        if (rich) {
            cue.speaker = SubtitleSpeaker{QStringLiteral("spk_%1").arg(i % 3), std::nullopt};
            // The two words meet at start + 500 and together span the cue: for a start of 2000
            // they are 2000 to 2500 and 2500 to 3500.
            cue.words = std::vector<SubtitleWord>{{cue.startMs, cue.startMs + 500, QStringLiteral("Line")},
                                                  {cue.startMs + 500, cue.endMs, QStringLiteral("of")}};
            cue.annotations = std::map<QString, SubtitleAnnotation>{
                {QStringLiteral("emotion"), SubtitleAnnotation{JSONValue::string("happy"), 0.9, QStringLiteral("Happy"), {}}}};
        }
        out.push_back(std::move(cue));
    }
    return out;
}

SubtitleDocument document(int count, bool rich)
{
    SubtitleDocument doc;
    doc.video.path = QStringLiteral("/videos/long.mp4");
    doc.cues = cues(count, rich);
    return doc;
}

void BM_ParseSRT100k(benchmark::State &state)
{
    // The text is made before the loop, so neither building the cues nor exporting them counts
    // towards the parse time.
    const QString text = SubtitleExporter::makeSRT(cues(100'000, false));
    for (auto _ : state) {
        const auto parsed = SubtitleImporter::parseSRT(text);
        benchmark::DoNotOptimize(parsed.cues.size());
    }
}
BENCHMARK(BM_ParseSRT100k)->Unit(benchmark::kMillisecond);

void BM_ParseSRT100kCRLF(benchmark::State &state)
{
    QString text = SubtitleExporter::makeSRT(cues(100'000, false));
    // Line feeds inside cue texts are replaced as well as those between cues, so the input differs
    // from that of BM_ParseSRT100k only in its line endings and the two times can be compared.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    for (auto _ : state) {
        const auto parsed = SubtitleImporter::parseSRT(text);
        benchmark::DoNotOptimize(parsed.cues.size());
    }
}
BENCHMARK(BM_ParseSRT100kCRLF)->Unit(benchmark::kMillisecond);

void BM_Validate100k(benchmark::State &state)
{
    SubtitleImportSource source;
    source.document = document(100'000, false);
    for (auto _ : state) {
        // The path is the same string that document() stores as the document's video.
        const auto prepared = SubtitleImportValidator::validate(source, QStringLiteral("/videos/long.mp4"), 400'000'000);
        benchmark::DoNotOptimize(prepared.report.cueCount);
    }
}
BENCHMARK(BM_Validate100k)->Unit(benchmark::kMillisecond);

void BM_ExportSRT100k(benchmark::State &state)
{
    const SubtitleDocument doc = document(100'000, false);
    for (auto _ : state) {
        const QByteArray bytes = SubtitleExporter::render(doc, SubtitleExportFormat::srt);
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_ExportSRT100k)->Unit(benchmark::kMillisecond);

void BM_DecodeDocument50k(benchmark::State &state)
{
    // The input comes from the encoder itself, so a change to what encoded() writes also changes
    // what this benchmark decodes; the MiB counter shows such a change in size.
    const QByteArray bytes = document(50'000, true).encoded();
    for (auto _ : state) {
        const SubtitleDocument doc = SubtitleDocument::decode(bytes);
        benchmark::DoNotOptimize(doc.cues.size());
    }
    state.counters["MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodeDocument50k)->Unit(benchmark::kMillisecond);

void BM_EncodeDocument50k(benchmark::State &state)
{
    const SubtitleDocument doc = document(50'000, true);
    for (auto _ : state) {
        const QByteArray bytes = doc.encoded();
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_EncodeDocument50k)->Unit(benchmark::kMillisecond);

// A damaged file: nothing but lines that hold "-->" and are no timing lines,
// read from disk and reviewed as the import does.
void readArrowLines(benchmark::State &state, const char *extension, const QByteArray &header)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arrows.") + QLatin1String(extension));
    QByteArray bytes = header;
    const QByteArray line("a --> b\n");
    // The loop below adds whole lines and can pass 40 MiB by less than one line; the extra room
    // keeps that last append from reallocating. The line is 8 bytes long, so an empty header gives
    // exactly 5,242,880 lines.
    bytes.reserve(40 * 1024 * 1024 + line.size());
    while (bytes.size() < 40 * 1024 * 1024)
        bytes += line;
    QFile file(path);
    // A short write counts as a failure too, since a truncated file would be read faster and give
    // a misleading time.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Closing flushes what QFile still buffers, so that the reader, which opens the file by its
    // path, finds all of it.
    file.close();
    // Nothing is written at this path; read and validate are given the name only.
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    // The peak is reset and the baseline taken once the file's bytes are in memory. They stay
    // there until the function returns, so the growth reported below leaves out the cost of making
    // the input.
    ProcessMemory::resetPeakRss();
    const qint64 before = ProcessMemory::currentRssKiB();
    qsizetype issues = 0;
    for (auto _ : state) {
        const auto prepared = SubtitleImportValidator::validate(SubtitleImporter::read(path, video, 60'000), video, 60'000);
        issues = qsizetype(prepared.report.issues.size());
        benchmark::DoNotOptimize(issues);
    }
    state.counters["MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
    // The count is that of the last iteration. A reader that reported each bad line would show
    // more than five million here.
    state.counters["findings"] = double(issues);
    // Both readings are in KiB: a baseline of 102,400 and a peak of 204,800 give 100 MiB.
    state.counters["peakRssGrowthMiB"] = double(ProcessMemory::peakRssKiB() - before) / 1024.0;
}

void BM_ReadSRTArrowLines40MiB(benchmark::State &state)
{
    // SubRip has no file header, so the arrow lines start at the first byte.
    readArrowLines(state, "srt", {});
}
BENCHMARK(BM_ReadSRTArrowLines40MiB)->Unit(benchmark::kMillisecond);

void BM_ReadVTTArrowLines40MiB(benchmark::State &state)
{
    // WebVTT needs its signature line and a blank line first. These are 8 bytes, as long as one
    // arrow line, so this file also ends at exactly 40 MiB.
    readArrowLines(state, "vtt", "WEBVTT\n\n");
}
BENCHMARK(BM_ReadVTTArrowLines40MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so that log output in these categories doesn't add to the
    // times.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
