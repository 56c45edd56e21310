#pragma once

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Subtitle/SubtitleImportReport.h"

// An imported document made ready for the open video, with its report.
struct SubtitleImportPreparation {
    SubtitleDocument document;
    SubtitleImportReport report;
};
