#pragma once

#include "Models/Subtitle/SubtitleCapabilities.h"
#include "Services/Subtitle/SubtitleFileFormat.h"
#include "Services/Subtitle/SubtitleImportIssue.h"

#include <QString>

#include <algorithm>
#include <vector>

// What the user is shown before an imported file replaces a video's subtitles.
struct SubtitleImportReport {
    SubtitleFileFormat format = SubtitleFileFormat::srt;
    int cueCount = 0;
    QString timeRange;
    SubtitleCapabilities capabilities;
    std::vector<SubtitleImportIssue> issues;

    int errorCount() const
    {
        return int(std::count_if(issues.begin(), issues.end(), [](const SubtitleImportIssue &issue) {
            return issue.severity == SubtitleImportIssue::Severity::error;
        }));
    }
    // Warnings only inform; a single error blocks the import.
    bool canImport() const { return errorCount() == 0; }
};
