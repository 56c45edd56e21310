#pragma once

// The desktop's colour-scheme preference as the freedesktop appearance portal
// reports it ("org.freedesktop.appearance" "color-scheme": 0, 1, 2).
enum class DesktopColorScheme { noPreference, preferDark, preferLight };
