#pragma once

class AppDependencies;
class FileDialogService;
class ReadyRootView;

// Shows the export workflow's views when its store asks for them: the
// progress panel in a dialog layer of the main window's content, the export
// options dialog while a request is pending, and over it the preflight sheet
// while a preflight is pending. Dismissing either dialog goes back to the
// store, which closes it.
namespace ExportWorkflowInstaller {

// The dialog layer of the progress panel (above the content, below the
// questions that cover everything).
constexpr int kProgressLayer = 10;
// The dim under the options dialog (a window of its own over the main window):
// the window behind it reads as set aside until the dialog is answered.
constexpr int kOptionsDimLayer = 5;

// `fileDialogs` (not owned, may be null) offers the folder chooser of the options dialog.
void install(ReadyRootView *root, AppDependencies &dependencies, FileDialogService *fileDialogs);

} // namespace ExportWorkflowInstaller
