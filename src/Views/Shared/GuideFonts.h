#pragma once

#include <QFont>

// The type of the help and tutorial pages, which read as one set: a large page
// title, semibold section headlines and callout-size running text.
namespace GuideFonts {

QFont pageTitle();
QFont headline();
QFont callout();

} // namespace GuideFonts
