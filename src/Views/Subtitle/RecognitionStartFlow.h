#pragma once

#include <functional>

class AppDependencies;
class QMessageBox;
class QWidget;

// A request for recognition of the open video from any place of the window
// (Subtitle menu, panel toolbar, empty list): the readiness check of the
// chosen back end first, then, when new subtitles would drop the points of
// interest of the present ones, a confirmation over `parent`.
namespace RecognitionStartFlow {

// Opens the application's settings window (the readiness check's fix).
using OpenSettings = std::function<void()>;

// The confirmation when one was shown (it closes itself), else null.
QMessageBox *request(QWidget *parent, AppDependencies &dependencies, const OpenSettings &openSettings);

} // namespace RecognitionStartFlow
