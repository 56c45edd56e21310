// The export options dialog with its folder tree, the preflight sheet and the
// progress panel in each of its cards, light and dark, saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
#include "support/AsyncTest.h"
#include "support/CutPointStoreFixture.h"

#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/LocalizationStore.h"
#include "Planning/ExportDestinationPlanner.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Export/ExportPreferences.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/Export/ExportPreflightSheet.h"
#include "Views/Export/ProgressCardFrame.h"
#include "Views/Export/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The main window's dim under the panel, as the dialog layer draws it.
class Backdrop : public QWidget
{
protected:
    // The order matters: the dim is translucent and must go over the panel colour. An alpha of 102
    // out of 255 is 40% black, so a channel of 255 comes out as 153.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::surfacePanel());
        p.fillRect(rect(), QColor(0, 0, 0, 102));
    }
};

// Builds five segments with ids 0 to 4. Segments 0 and 3 share group A but get different specs, so
// that group splits in two when sorted by spec, and segment 2 has no group at all.
ExportRequest request()
{
    ExportRequest r;
    r.kind = ExportRequestKind::batch();
    const QList<std::optional<QString>> groups = {QStringLiteral("A"), QStringLiteral("B"), std::nullopt,
                                                  QStringLiteral("A"), QStringLiteral("C")};
    for (int i = 0; i < groups.size(); ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        item.groupId = groups[i];
        // Odd indexes get the master type and even ones the 1080p preset: 0, 2 and 4 are 1080p, 1
        // and 3 are master.
        item.spec = ExportSpecDescriptor{i % 2 ? ExportSpecKey::type(ExportType::master)
                                               : ExportSpecKey::builtinPreset(QStringLiteral("1080p")),
                                         std::nullopt};
        r.items.append(item);
    }
    // Set by hand, so it has to agree with the groups listed above.
    r.hasGroupedSegments = true;
    r.hasAudio = true;
    return r;
}

// shoot() goes through all the views for one scheme, panel() stages one progress snapshot, and
// save() writes the picture. A failed ASSERT in a void helper returns from that helper only, so
// one card that times out does not stop the ones after it.
class ExportViewsScreenshot : public CutPointStoreTestBase
{
protected:
    // A failed write is reported and the run goes on. The name comes without its extension, so
    // "progress-card-dark" becomes progress-card-dark.png, replacing a picture left there by an
    // earlier run.
    void save(QWidget *widget, const QString &name)
    {
        EXPECT_TRUE(widget->grab().save(QDir(directory).filePath(name + QStringLiteral(".png"))));
    }

    void panel(const ProgressWindowSnapshot &snapshot, const QString &name)
    {
        // A new backdrop and window for each snapshot keep one card's state out of the next
        // picture. The window and layout are children of the backdrop and go with it when the
        // function returns.
        Backdrop backdrop;
        backdrop.resize(760, 640);
        auto *grid = new QGridLayout(&backdrop);
        auto *window = new ProgressWindow({}, &config, &backdrop);
        // Centring keeps the window at its own size; without an alignment the grid would stretch
        // it over the whole cell.
        grid->addWidget(window, 0, 0, Qt::AlignCenter);
        window->setSnapshot(snapshot);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        // The card's parts count in the layout once shown: wait for the card to take its full height.
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            // Looked up again on each poll, so a card created only after the window is shown is
            // still found.
            auto *card = window->findChild<ProgressCardFrame *>();
            if (!card || !card->isVisible())
                return false;
            // Wrapped text needs more height the narrower the card is, so the height is asked for
            // at the actual width where the layout supports that. Otherwise the size hint serves.
            const int needed = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
            return card->height() >= needed;
        }));
        save(&backdrop, name);
    }

    // The scheme is only a suffix for the file names here. The caller must have switched the
    // palettes already, or the pictures carry the wrong label.
    void shoot(const QString &scheme)
    {
        // Options dialog, its first plan applied.
        ExportPreferences preferences;
        // Set before the dialog is built, so its first plan already has folders by spec.
        preferences.setOrganizeBySpec(true);
        QTemporaryDir base;
        ExportOptionsEnvironment env;
        env.preferences = &preferences;
        env.configStore = &config;
        // Captures base by reference, which works because the dialog is declared later and so is
        // destroyed before it.
        env.defaultBaseDirectory = [&] { return base.path() + QStringLiteral("/Movies"); };
        env.videoBaseName = [] { return QStringLiteral("harbour-walk"); };
        QDir().mkpath(base.path() + QStringLiteral("/Movies"));
        // A coroutine that captures nothing and never awaits: it runs to its end within the call,
        // while the two reference parameters are still alive.
        env.makeDestinationPreview = [](const ExportRequest &r,
                                        const ExportDestinationOptions &o) -> QCoro::Task<ExportDestinationPreview> {
            QList<ExportDestinationItem> items;
            for (const auto &item : r.items)
                items.append({item.segmentId, item.groupId, item.spec ? std::optional(item.spec->key) : std::nullopt});
            // The same names go to the planner and into the preview, so the folders in the tree
            // and the spec names given beside it cannot differ.
            QHash<ExportSpecKey, QString> specs{{ExportSpecKey::type(ExportType::master), QStringLiteral("Master")},
                                                {ExportSpecKey::builtinPreset(QStringLiteral("1080p")),
                                                 QStringLiteral("H.264 1080p")}};
            ExportDestinationPreview preview;
            preview.plan = ExportDestinationPlanner::makePlan(o, {{"A", "A"}, {"B", "B"}, {"C", "C"}}, specs, items);
            preview.specFolderNames = specs;
            co_return preview;
        };
        ExportOptionsSheet options(request(), env);
        options.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
        // Being on screen is not enough: a grab taken before the preview arrives would show the
        // dialog without its folder tree.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return options.preview().has_value(); }));
        save(&options, QStringLiteral("export-options-") + scheme);

        // Preflight with an adjusted segment.
        ExportPreflightRequest preflight;
        const auto add = [&](ExportPreflightSeverity s, std::optional<qint64> id, const QString &m,
                             std::optional<QString> f) {
            ExportPreflightIssue i;
            i.severity = s;
            i.segmentId = id;
            i.message = m;
            i.fix = f;
            preflight.issues.append(i);
        };
        add(ExportPreflightSeverity::blocking, 0, QStringLiteral("Segment 1: 1920×1080 is larger than the source (1280×720)."),
            QStringLiteral("Choose a size no larger than the source, or keep the original size."));
        add(ExportPreflightSeverity::warning, 1, QStringLiteral("Segment 2: the frame rate changes from 29.97 to 30."),
            QStringLiteral("Keep the source frame rate to avoid duplicated frames."));
        add(ExportPreflightSeverity::auto_, std::nullopt, QStringLiteral("PCM audio is converted to AAC for MP4."),
            std::nullopt);
        add(ExportPreflightSeverity::blocking, 1, QStringLiteral("Segment 2: ProRes cannot be written into MP4."),
            QStringLiteral("Choose MOV, or another codec."));
        // Only segment 0 is adjusted, so the picture holds an adjusted finding next to segment 1's
        // blocking one, along with a warning and an automatic finding.
        preflight.adjustedSegmentIds = {0};
        // The callbacks are left out, as nothing here presses a button.
        ExportPreflightEnvironment penv;
        penv.cutPointStore = store.get();
        penv.video = &player;
        penv.presetStore = &presets;
        penv.configStore = &config;
        ExportPreflightSheet sheet(preflight, penv);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        save(&sheet, QStringLiteral("export-preflight-") + scheme);

        ProgressWindowSnapshot running;
        running.isExporting = true;
        // A reference into the snapshot, so the values set below are part of what panel()
        // receives.
        auto &p = running.progress;
        p.currentSegment = 2;
        p.totalSegments = 3;
        // Fits the other figures: one segment done and 27.4% of the second out of three gives
        // 1.274 / 3, about 42.5%. Change them together.
        p.overallPercent = 42.46;
        p.segmentPercent = 27.4;
        p.frame = QStringLiteral("1204");
        p.fps = QStringLiteral("59.94");
        p.bitrate = QStringLiteral("8123.4kbits/s");
        p.totalSize = QStringLiteral("12.4 MB");
        p.outTime = QStringLiteral("00:00:40.04");
        p.speed = QStringLiteral("2.01x");
        p.elapsed = QStringLiteral("0:01:23");
        p.exportType = QStringLiteral("custom");
        p.exportFormat = QStringLiteral("MP4");
        p.exportSize = QStringLiteral("1920×1080");
        p.exportFps = QStringLiteral("30");
        p.exportRateControlMode = QStringLiteral("crf");
        p.exportCrf = QStringLiteral("23");
        p.exportPreset = QStringLiteral("medium");
        // Repeats the rate and preset given in the fields above, 23 and medium. Nothing ties them
        // together, so edit both places.
        p.exportParams = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("23"),
                          QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p"), QStringLiteral("-movflags"), QStringLiteral("+faststart")};
        p.configParams = {QStringLiteral("-tune"), QStringLiteral("film")};
        panel(running, QStringLiteral("progress-card-") + scheme);

        // Only the overwrite paths are filled in. No card is named anywhere here: the window picks
        // it from what the snapshot holds.
        ProgressWindowSnapshot asking;
        // The first path has a group and a spec folder, the second just a group, so the card is
        // seen with paths of different depth.
        asking.overwritePaths = QStringList{QStringLiteral("/home/me/Movies/harbour-walk/A/Master/harbour-walk Segment 1.mp4"),
                                            QStringLiteral("/home/me/Movies/harbour-walk/B/harbour-walk Segment 2.mp4")};
        panel(asking, QStringLiteral("overwrite-card-") + scheme);

        ProgressWindowSnapshot done;
        ExportReceipt receipt;
        receipt.sourceName = QStringLiteral("harbour-walk.mov");
        receipt.sourceSize = 812'000'000;
        receipt.coversFullTimeline = true;
        receipt.discardedBytes = 96'000'000;
        receipt.outputDirectory = QStringLiteral("/home/me/Movies/harbour-walk");
        const QList<qint64> sizes = {180'000'000, 120'000'000, 64'000'000, 21'000'000};
        for (int i = 0; i < sizes.size(); ++i) {
            // Items 0 and 1 get groups A and B, items 2 and 3 none. The last is an M4A audio file,
            // the others MP4.
            receipt.items.append({i, QStringLiteral("Segment %1").arg(i + 1), i == 3 ? QStringLiteral("Audio") : QStringLiteral("Master"),
                                  i == 3 ? QStringLiteral("M4A") : QStringLiteral("MP4"), sizes[i],
                                  i < 2 ? std::optional<QString>(i == 0 ? QStringLiteral("A") : QStringLiteral("B"))
                                        : std::nullopt});
            // The four sizes add 385'000'000 bytes, against a source of 812'000'000.
            receipt.outputSize += sizes[i];
        }
        done.completionReceipt = receipt;
        done.completionMessage = QStringLiteral("4 files exported");
        panel(done, QStringLiteral("completion-card-") + scheme);

        ProgressWindowSnapshot failed;
        failed.errorMessage = QStringLiteral("Export failed: No space left on device.\n"
                                             "The output \"harbour-walk Segment 2.mp4\" is incomplete.");
        panel(failed, QStringLiteral("error-card-") + scheme);

        // A batch stopped by a full disk after its first output.
        ExportReceipt kept;
        kept.sourceName = receipt.sourceName;
        kept.sourceSize = receipt.sourceSize;
        kept.outputDirectory = receipt.outputDirectory;
        // Keeps the first output alone, and the size below is read from that item, so the total
        // stays at its 180'000'000 bytes.
        kept.items = {receipt.items.first()};
        kept.outputSize = kept.items.first().sizeBytes;
        kept.failedItems = {{QStringLiteral("Segment 2"), QStringLiteral("The export stopped before this output was finished.")},
                            {QStringLiteral("Segment 3"), QStringLiteral("The export stopped before this output was finished.")}};
        // The same snapshot is used again with its error message still set. Adding the receipt
        // before the previous panel() call would put it into both pictures.
        failed.failureReceipt = kept;
        panel(failed, QStringLiteral("stopped-run-card-") + scheme);
    }

    // Read once when the fixture is built; an unset variable gives an empty string, on which the
    // test skips.
    QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    QTemporaryDir presetsFolder;
    UserPresetStore presets{presetsFolder.filePath(QStringLiteral("presets.json"))};
    ConfigStore config;
};

} // namespace

TEST_F(ExportViewsScreenshot, OptionsPreflightAndProgressCards)
{
    // GTEST_SKIP returns from the test here, before any process-wide setting has been changed.
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto before = LocalizationStore::shared().selection();
    // Fixed to English so the pictures do not depend on the language of the machine.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    build({30, 60});
    // The scheme and the application palette are both process-wide, so both are kept and put back
    // below.
    const ColorAppearance previous = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();
    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        // Two switches are needed: code that paints from Palette, such as the backdrop, follows
        // this one, while standard widgets take their colours from the application palette.
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        shoot(scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    // Reached even when a step in shoot() fails, because a failed ASSERT there only leaves
    // shoot().
    Palette::setCurrentScheme(previous);
    QApplication::setPalette(previousPalette);
    LocalizationStore::shared().setSelection(before);
}
