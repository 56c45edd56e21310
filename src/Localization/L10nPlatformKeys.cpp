// Generated from L10nPlatformKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#include "Localization/L10nPlatformKeys.h"

#include <QSet>

namespace L10nPlatformKeys {

namespace Menu {
// These definitions pair with the extern declarations in the header; without that include a
// namespace-scope const would have internal linkage and other translation units would fail to
// link. The literal here must stay identical to the matching row of kEntries below, because
// nothing in this code compares the two.
const L10nKey file{QStringLiteral("platform.menu.file")};
const L10nKey edit{QStringLiteral("platform.menu.edit")};
const L10nKey view{QStringLiteral("platform.menu.view")};
const L10nKey help{QStringLiteral("platform.menu.help")};
const L10nKey quit{QStringLiteral("platform.menu.quit")};
const L10nKey fullScreen{QStringLiteral("platform.menu.fullScreen")};
} // namespace Menu

namespace Setup {
const L10nKey packageManagerMissing{QStringLiteral("platform.setup.packageManagerMissing")};
const L10nKey openDownloadPage{QStringLiteral("platform.setup.openDownloadPage")};
} // namespace Setup

namespace Export {
const L10nKey notWritten{QStringLiteral("platform.export.notWritten")};
const L10nKey runStopped{QStringLiteral("platform.export.runStopped")};
const L10nKey shorterThanFrame{QStringLiteral("platform.export.shorterThanFrame")};
// The Fix suffix of the constant's name becomes a .fix ending of the raw key. The shorter key
// stays a key of its own, which works because contains() compares raw keys as whole strings and
// does not walk them as a path.
const L10nKey shorterThanFrameFix{QStringLiteral("platform.export.shorterThanFrame.fix")};
const L10nKey copyEndInexact{QStringLiteral("platform.export.copyEndInexact")};
const L10nKey copyEndInexactFix{QStringLiteral("platform.export.copyEndInexact.fix")};
const L10nKey lacksStreams{QStringLiteral("platform.export.lacksStreams")};
const L10nKey partlyWrittenTitle{QStringLiteral("platform.export.partlyWrittenTitle")};
const L10nKey framesDiffer{QStringLiteral("platform.export.framesDiffer")};
const L10nKey decodesWithErrors{QStringLiteral("platform.export.decodesWithErrors")};
const L10nKey tooShort{QStringLiteral("platform.export.tooShort")};
const L10nKey cutShort{QStringLiteral("platform.export.cutShort")};
const L10nKey clockJumpsBack{QStringLiteral("platform.export.clockJumpsBack")};
const L10nKey clockJumpsBackFix{QStringLiteral("platform.export.clockJumpsBack.fix")};
} // namespace Export

namespace Video {
const L10nKey missing{QStringLiteral("platform.video.missing")};
// No bare platform.video.openFailed key exists: only the title and the message are keys, so
// contains() answers false for their common prefix.
const L10nKey openFailedTitle{QStringLiteral("platform.video.openFailed.title")};
const L10nKey openFailedMessage{QStringLiteral("platform.video.openFailed.message")};
} // namespace Video

namespace Instance {
const L10nKey notAnsweringTitle{QStringLiteral("platform.instance.notAnswering.title")};
const L10nKey notAnswering{QStringLiteral("platform.instance.notAnswering")};
const L10nKey stopped{QStringLiteral("platform.instance.stopped")};
} // namespace Instance

namespace FileDialog {
const L10nKey videos{QStringLiteral("platform.fileDialog.videos")};
const L10nKey subtitles{QStringLiteral("platform.fileDialog.subtitles")};
const L10nKey presets{QStringLiteral("platform.fileDialog.presets")};
const L10nKey languagePacks{QStringLiteral("platform.fileDialog.languagePacks")};
const L10nKey audio{QStringLiteral("platform.fileDialog.audio")};
} // namespace FileDialog

namespace Batch {
const L10nKey unreadableName{QStringLiteral("platform.batch.unreadableName")};
} // namespace Batch

namespace Credentials {
const L10nKey notKept{QStringLiteral("platform.credentials.notKept")};
} // namespace Credentials

namespace {

// One row per constant above, in the same order: the group prefixed with Platform., the constant's
// name, and the raw key. all() and contains() work from these literals alone, not from the L10nKey
// objects. A key defined above but absent here would be taken for a shared key, so completeness()
// would count it whenever the reference pack held it.
const L10nKeys::Entry kEntries[] = {
    {"Platform.Menu", "file", "platform.menu.file"},
    {"Platform.Menu", "edit", "platform.menu.edit"},
    {"Platform.Menu", "view", "platform.menu.view"},
    {"Platform.Menu", "help", "platform.menu.help"},
    {"Platform.Menu", "quit", "platform.menu.quit"},
    {"Platform.Menu", "fullScreen", "platform.menu.fullScreen"},
    {"Platform.Setup", "packageManagerMissing", "platform.setup.packageManagerMissing"},
    {"Platform.Setup", "openDownloadPage", "platform.setup.openDownloadPage"},
    {"Platform.Export", "notWritten", "platform.export.notWritten"},
    {"Platform.Export", "runStopped", "platform.export.runStopped"},
    {"Platform.Export", "shorterThanFrame", "platform.export.shorterThanFrame"},
    {"Platform.Export", "shorterThanFrameFix", "platform.export.shorterThanFrame.fix"},
    {"Platform.Export", "copyEndInexact", "platform.export.copyEndInexact"},
    {"Platform.Export", "copyEndInexactFix", "platform.export.copyEndInexact.fix"},
    {"Platform.Export", "lacksStreams", "platform.export.lacksStreams"},
    {"Platform.Export", "partlyWrittenTitle", "platform.export.partlyWrittenTitle"},
    {"Platform.Export", "framesDiffer", "platform.export.framesDiffer"},
    {"Platform.Export", "decodesWithErrors", "platform.export.decodesWithErrors"},
    {"Platform.Export", "tooShort", "platform.export.tooShort"},
    {"Platform.Export", "cutShort", "platform.export.cutShort"},
    {"Platform.Export", "clockJumpsBack", "platform.export.clockJumpsBack"},
    {"Platform.Export", "clockJumpsBackFix", "platform.export.clockJumpsBack.fix"},
    {"Platform.Video", "missing", "platform.video.missing"},
    {"Platform.Video", "openFailedTitle", "platform.video.openFailed.title"},
    {"Platform.Video", "openFailedMessage", "platform.video.openFailed.message"},
    {"Platform.Instance", "notAnsweringTitle", "platform.instance.notAnswering.title"},
    {"Platform.Instance", "notAnswering", "platform.instance.notAnswering"},
    {"Platform.Instance", "stopped", "platform.instance.stopped"},
    {"Platform.FileDialog", "videos", "platform.fileDialog.videos"},
    {"Platform.FileDialog", "subtitles", "platform.fileDialog.subtitles"},
    {"Platform.FileDialog", "presets", "platform.fileDialog.presets"},
    {"Platform.FileDialog", "languagePacks", "platform.fileDialog.languagePacks"},
    {"Platform.FileDialog", "audio", "platform.fileDialog.audio"},
    {"Platform.Batch", "unreadableName", "platform.batch.unreadableName"},
    {"Platform.Credentials", "notKept", "platform.credentials.notKept"},
};

} // namespace

// Hands out a view of the static table, not a copy: it stays valid for as long as the program
// runs, and its rows come in the order of kEntries.
std::span<const L10nKeys::Entry> all()
{
    return kEntries;
}

// Matches the whole key exactly, letter case included: platform.menu.file is found,
// Platform.Menu.file and platform.menu are not. LanguagePackCatalog::completeness() relies on it
// to leave platform keys out of its totals.
bool contains(const QString &rawKey)
{
    // Filled by the first call and kept from then on; the language makes this initialisation run
    // once even when threads race to it. Later calls cost one hash lookup instead of a scan of the
    // table.
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const auto &entry : kEntries)
            set.insert(QString::fromUtf8(entry.rawKey));
        return set;
    }();
    return keys.contains(rawKey);
}

// Gives only an id, in the lower-case form that L10nPluralForms::form() also recognises; whether a
// pack with that id is loaded is for the caller to find out.
QString fallbackLanguageID()
{
    return QStringLiteral("en");
}

} // namespace L10nPlatformKeys
