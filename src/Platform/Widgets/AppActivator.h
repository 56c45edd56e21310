#pragma once

// Brings the application to the front when something needs the user while it
// is in the background.
namespace AppActivator {

void bringAppToFrontIfNeeded();

} // namespace AppActivator
