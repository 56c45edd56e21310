#pragma once

// The interface's current appearance, as colour functions see it.
enum class ColorAppearance { light, dark };
