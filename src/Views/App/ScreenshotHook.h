#pragma once

class AppBootstrap;
class KadrelMainWindow;

// Test aid for looking at the start-up states on a virtual display. Inactive
// unless KADREL_SCREENSHOT_DIR names a folder: then every page (and the
// version alert) is saved there as "<n>-<state>.png", the alert is answered
// with its OK button after its picture, KADREL_SCREENSHOT_CHOOSE_DIR is
// chosen as the tools folder on the setup page (as the folder panel would),
// and the application quits once the ready page has been saved.
namespace ScreenshotHook {

void installIfRequested(KadrelMainWindow &window, AppBootstrap &bootstrap);

} // namespace ScreenshotHook
