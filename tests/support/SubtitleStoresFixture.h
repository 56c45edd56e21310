#pragma once

#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Documents for subtitle tests.
namespace SubtitleTestDocuments {

inline SubtitleCue cue(qint64 startMs, qint64 endMs, const QString &text, std::optional<QString> speaker = std::nullopt)
{
    SubtitleCue c;
    c.id = text;
    c.startMs = startMs;
    c.endMs = endMs;
    c.text = text;
    if (speaker)
        c.speaker = SubtitleSpeaker{*speaker, *speaker};
    return c;
}

// Cues "cue 1", "cue 2", … over these spans in seconds, with positional ids.
inline SubtitleDocument documentWith(const std::vector<std::pair<double, double>> &spans)
{
    SubtitleDocument d;
    int n = 0;
    for (const auto &[start, end] : spans) {
        SubtitleCue c;
        c.id = SubtitleCue::positionalId(++n);
        c.startMs = qint64(start * 1000);
        c.endMs = qint64(end * 1000);
        c.text = QStringLiteral("cue %1").arg(n);
        d.cues.push_back(c);
    }
    return d;
}

} // namespace SubtitleTestDocuments

// The stores under the subtitle views: a video store over a fake player with
// its cut-point store, and a subtitle store attached to both; on request a
// configuration store too, where the overlay style (single-segment mode
// included) is kept: without one those settings stay at their defaults. Mix
// it into a test fixture next to ::testing::Test and call makeSubtitleStores
// from SetUp.
class SubtitleStoresFixture : protected PlayerStoreFixture
{
protected:
    void makeSubtitleStores()
    {
        makeVideoAndCutPointStores();
        subtitles.attach(store.get(), cuts.get(), nullptr);
    }

    // Gives the subtitle store a configuration store in a folder of its own.
    void makeConfiguration()
    {
        config = makeQuietConfigStore(configDir.path());
        subtitles.attach(store.get(), cuts.get(), config.get());
    }

    // The subtitle, cut-point, video and (when made) configuration stores.
    SubtitlePanelEnvironment subtitleEnvironment()
    {
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        env.configStore = config.get();
        return env;
    }

    QTemporaryDir configDir;
    std::unique_ptr<ConfigStore> config;
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
    LandscapePanelStore panels;
};
