#pragma once

class AppDependencies;
class AppQuitCoordinator;
class FileDialogService;
class ReadyRootView;

// Shows the recognition dialogs of the main window when their stores ask:
// the quit question while the quit coordinator holds one (in a dialog layer
// above everything), and the manual recognition sheet while the subtitle
// store presents it.
namespace RecognitionDialogsInstaller {

// The dialog layers of the main window: the quit question covers the cancel
// question, which covers the cancel result.
constexpr int kCancelResultLayer = 20;
constexpr int kCancelConfirmLayer = 30;
constexpr int kQuitLayer = 40;

// `fileDialogs` (not owned, may be null) offers the save and open panels;
// `coordinator` null means the shared one.
void install(ReadyRootView *root, AppDependencies &dependencies, FileDialogService *fileDialogs,
             AppQuitCoordinator *coordinator = nullptr);

} // namespace RecognitionDialogsInstaller
