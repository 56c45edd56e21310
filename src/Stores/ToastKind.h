#pragma once

// What a toast tells: it picks the toast's icon and icon colour.
enum class ToastKind { info, success, warning };
