#pragma once

class AppDependencies;
class AppQuitCoordinator;
class FileDialogService;
class ReadyRootView;

// Shows the recognition dialogs of the main window when their stores ask:
// the quit question while the quit coordinator holds one (in a dialog layer
// above everything), the cancel question and the cancel result of the
// subtitle store in the layers beneath it, the recognition log sheet while
// the store shows its log, and the manual recognition sheet while the store
// presents it.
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
