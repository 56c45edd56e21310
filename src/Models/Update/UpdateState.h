#pragma once

// How the last update check ended, or that one runs: idle before the first,
// then checking, upToDate, available (a newer release), forced (a newer
// release the running build must install) or failed.
enum class UpdateState { idle, checking, upToDate, available, forced, failed };
