#include "support/EditorWindowFixture.h"

#include "App/AppDependencies.h"
#include "DesignSystem/Palette.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/GuidanceStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/App/SubtitlePanelInstaller.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QPalette>
#include <QSettings>
#include <QWidget>

EditorWindow::EditorWindow(Options options)
{
    dismissPlayerGuides(options.unseenGuide);
    AppDependencies::Options dependencyOptions;
    dependencyOptions.configFolder = options.configFolder;
    if (options.player == Player::mpv) {
        dependencyOptions.makePlayerBackend = [] {
            MpvPlayerBackend::Options mpv;
            mpv.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayerBackend>(mpv);
        };
    } else {
        dependencyOptions.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    }
    m_dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), &m_delegate,
                                                       std::move(dependencyOptions));
    m_page = std::make_unique<ReadyRootView>(*m_dependencies);
    SegmentListInstaller::install(m_page.get(), *m_dependencies, [](const QString &) {});
    SubtitlePanelInstaller::install(m_page.get(), *m_dependencies, std::move(options.openSettings));
}

EditorWindow::~EditorWindow()
{
    // The page observes the stores: it goes first.
    m_page.reset();
    m_dependencies.reset();
}

void EditorWindow::dismissPlayerGuides(std::optional<GuidanceStore::Guide> unseen)
{
    QSettings defaults;
    for (GuidanceStore::Guide guide :
         {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform, GuidanceStore::Guide::quickCut})
        defaults.setValue(GuidanceStore::storageKey(guide), guide != unseen);
}

bool EditorWindow::makePictureClip(const QString &path, const QString &size, int seconds)
{
    return TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}

void EditorWindow::paintAsPanel(QWidget *widget)
{
    QPalette panel = widget->palette();
    panel.setColor(QPalette::Window, Palette::surfacePanel());
    panel.setColor(QPalette::WindowText, Palette::textPrimary());
    widget->setPalette(panel);
    widget->setAutoFillBackground(true);
}

ScopedLanguage::ScopedLanguage(const QString &language) : m_previous(LocalizationStore::shared().selection())
{
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
}

ScopedLanguage::~ScopedLanguage()
{
    LocalizationStore::shared().setSelection(m_previous);
}
