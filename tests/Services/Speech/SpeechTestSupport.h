#pragma once

#include "Localization/L10nRuntimeSnapshot.h"
#include "Localization/LanguagePack.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// The English texts published for code that reads them from any thread, and
// speech made at test time with espeak-ng.
namespace SpeechTestSupport {

class EnglishTexts
{
public:
    EnglishTexts()
    {
        QFile file(QStringLiteral(":/LanguagePacks/en.json"));
        if (file.open(QIODevice::ReadOnly))
            L10nRuntimeSnapshot::shared().publish(
                LanguagePack::decode(file.readAll(), LanguagePack::Source::builtIn()).strings, QLocale::c());
    }
    ~EnglishTexts() { L10nRuntimeSnapshot::shared().publish({}, QLocale::c()); }
};

// The sentence the recognition tests speak, and words of it that the packaged
// model finds in espeak-ng's US English voice.
inline const QString spokenText = QStringLiteral(
    "I like to read books in the morning. Hello world. One two three four five.");
inline const QStringList spokenWords = {
    QStringLiteral("like"), QStringLiteral("read"), QStringLiteral("books"), QStringLiteral("morning"),
    QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("one"), QStringLiteral("two"),
    QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five")};

// Speaks `text` into a WAV file with espeak-ng (US English, 130 words a minute).
inline bool speak(const QString &path, const QString &text = spokenText)
{
    QProcess process;
    process.start(QStringLiteral("espeak-ng"),
                  {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                   QStringLiteral("-w"), path, text});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "espeak-ng failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return QFile::exists(path);
}

// Nine short sentences of everyday talk, each one an utterance of its own.
inline const QStringList nineSentences = {
    QStringLiteral("I like to read books in the morning."), QStringLiteral("Hello world."),
    QStringLiteral("One two three four five."), QStringLiteral("The weather is nice today."),
    QStringLiteral("We went to the market on Sunday."), QStringLiteral("She reads a newspaper every day."),
    QStringLiteral("Please open the window."), QStringLiteral("The train leaves at seven."),
    QStringLiteral("Thank you very much.")};

// A spoken clip and where in it, in seconds, each sentence's audio lies.
struct SpokenClip {
    QString path;
    std::vector<std::pair<double, double>> sentences;
    double seconds = 0;
};

struct ClipLayout {
    double leadSilence = 0;           // before the first sentence
    double pause = 1.2;               // after each sentence
    std::optional<double> noiseDbfs = std::nullopt;  // white noise of this RMS level under everything
};

// Speaks each sentence and joins them as `layout` says into a 16 kHz mono WAV.
inline std::optional<SpokenClip> speakSentences(const QDir &folder, const QString &name, const QStringList &sentences,
                                                ClipLayout layout = {})
{
    SpokenClip clip{folder.filePath(name + QStringLiteral(".wav")), {}, layout.leadSilence};
    QStringList inputs;
    QString graph;
    QString joined;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const QString part = folder.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        if (!speak(part, sentences[i]))
            return std::nullopt;
        // espeak-ng writes 22,050 Hz mono 16-bit after a 44-byte header.
        const double seconds = double(QFileInfo(part).size() - 44) / (22050.0 * 2);
        clip.sentences.emplace_back(clip.seconds, clip.seconds + seconds);
        clip.seconds += seconds + layout.pause;
        inputs << QStringLiteral("-i") << part;
        graph += QStringLiteral("[%1]aresample=16000,apad=pad_dur=%2[s%1];").arg(i).arg(layout.pause);
        joined += QStringLiteral("[s%1]").arg(i);
    }
    const auto lead = qint64(std::llround(layout.leadSilence * 1000));
    const QString voice = layout.noiseDbfs ? QStringLiteral("[voice]") : QStringLiteral("[speech]");
    graph += joined + QStringLiteral("concat=n=%1:v=0:a=1,adelay=%2:all=1").arg(sentences.size()).arg(lead) + voice;
    if (layout.noiseDbfs) {
        // White noise spreads evenly over [-a, a], so its RMS level is a / sqrt(3).
        const double amplitude = std::pow(10.0, *layout.noiseDbfs / 20.0) * std::sqrt(3.0);
        inputs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
               << QStringLiteral("anoisesrc=r=16000:c=white:seed=7:a=%1").arg(amplitude, 0, 'f', 6);
        graph += QStringLiteral(";[voice][%1]amix=inputs=2:duration=first:normalize=0[speech]").arg(sentences.size());
    }
    if (!TestMedia::ffmpeg(inputs
                           + QStringList{QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                                         QStringLiteral("[speech]"), QStringLiteral("-ac"), QStringLiteral("1"),
                                         QStringLiteral("-ar"), QStringLiteral("16000"), clip.path}))
        return std::nullopt;
    return clip;
}

// The 16 kHz mono signed 16-bit samples of an audio file.
inline std::vector<qint16> samples16k(const QString &path)
{
    const QString raw = path + QStringLiteral(".s16");
    if (!TestMedia::ffmpeg({QStringLiteral("-i"), path, QStringLiteral("-ac"), QStringLiteral("1"),
                            QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-f"),
                            QStringLiteral("s16le"), raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(size_t(bytes.size()) / sizeof(qint16));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(qint16));
    return samples;
}

} // namespace SpeechTestSupport
