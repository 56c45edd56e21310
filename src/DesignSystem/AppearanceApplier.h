#pragma once

#include "Models/AppearanceMode.h"

// Applies the appearance chosen in the settings to the whole application.
namespace AppearanceApplier {

void apply(AppearanceMode mode);

} // namespace AppearanceApplier
