/*
 * Builds the landscape list, the portrait list and the portrait section's header around one
 * segment controller, then hands them to the root view as the content of the segments panel.
 */
#include "Views/App/SegmentListInstaller.h"

#include "App/AppDependencies.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/SegmentList/CutSegmentsListView.h"
#include "Views/SegmentList/SegmentSectionTrailing.h"

void SegmentListInstaller::install(ReadyRootView *root, AppDependencies &dependencies,
                                   std::function<void(const QString &windowId)> openWindow)
{
    // A child of the root view, so it lives as long as the panels' host. The requester and the
    // preset store are set before a view gets to see the controller.
    auto *controller = new SegmentListController(dependencies.cutPointStore(), dependencies.videoStore(), root);
    controller->setExportRequester(dependencies.segmentExportRequester());
    controller->setPresetStore(dependencies.presetStore());

    // The three widgets below receive this same environment, and with it the same controller, so
    // what they share must be filled in before the first is made.
    SegmentListEnvironment environment;
    environment.controller = controller;
    environment.videoStore = dependencies.videoStore();
    environment.presetStore = dependencies.presetStore();
    environment.configStore = dependencies.configStore();
    environment.landscapePanelStore = dependencies.landscapePanelStore();
    environment.settingsRouter = dependencies.settingsRouter();
    environment.openWindow = std::move(openWindow);

    SidePanelContent content;
    content.landscape = new CutSegmentsListView(environment, {true, false});
    content.portrait = new CutSegmentsListView(environment, {false, false});
    // The portrait list has no header of its own; its section carries it.
    content.portraitHeader = new SegmentSectionTrailing(environment);
    root->setSidePanel(SidePanel::segments, content);
}
