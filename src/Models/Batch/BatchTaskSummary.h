#pragma once

// The counts of a batch run by file status; `remaining` counts the running
// and the pending files together.
struct BatchTaskSummary {
    int total = 0;
    int completed = 0;
    int skipped = 0;
    int failed = 0;
    int cancelled = 0;
    int notStarted = 0;
    int remaining = 0;

    friend bool operator==(const BatchTaskSummary &, const BatchTaskSummary &) = default;
};
