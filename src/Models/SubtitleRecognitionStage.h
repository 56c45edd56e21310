/*
 * Lists the stages of a recognition run, tells the ended ones from those still going on, and gives
 * each its text through a table specialised for the enum. A new stage has to be entered in the
 * table, and in isTerminal if it ends the run.
 */
#pragma once

#include "Models/RawValueEnum.h"

// The stage of a recognition run: its phases, then its four outcomes.
enum class SubtitleRecognitionStage {
    extractingAudio,
    uploading,
    submitting,
    queued,
    prechecking,
    recognizing,
    finalizing,
    // Still a running phase; the run has ended only at `canceled`.
    canceling,
    succeeded,
    failed,
    canceled,
    expired,
};

// Names the outcomes one by one, so it does not depend on the order of the enumerators.
inline bool isTerminal(SubtitleRecognitionStage stage)
{
    return stage == SubtitleRecognitionStage::succeeded || stage == SubtitleRecognitionStage::failed
           || stage == SubtitleRecognitionStage::canceled || stage == SubtitleRecognitionStage::expired;
}

template <>
struct RawValueTable<SubtitleRecognitionStage> {
    static constexpr std::string_view typeName = "SubtitleRecognitionStage";
    // Type and length are deduced from the list, which requires pairs of one type; hence the
    // explicit string_view around each literal.
    static constexpr std::array entries = {
        std::pair{SubtitleRecognitionStage::extractingAudio, std::string_view("extractingAudio")},
        std::pair{SubtitleRecognitionStage::uploading, std::string_view("uploading")},
        std::pair{SubtitleRecognitionStage::submitting, std::string_view("submitting")},
        std::pair{SubtitleRecognitionStage::queued, std::string_view("queued")},
        std::pair{SubtitleRecognitionStage::prechecking, std::string_view("prechecking")},
        std::pair{SubtitleRecognitionStage::recognizing, std::string_view("recognizing")},
        std::pair{SubtitleRecognitionStage::finalizing, std::string_view("finalizing")},
        std::pair{SubtitleRecognitionStage::canceling, std::string_view("canceling")},
        std::pair{SubtitleRecognitionStage::succeeded, std::string_view("succeeded")},
        std::pair{SubtitleRecognitionStage::failed, std::string_view("failed")},
        std::pair{SubtitleRecognitionStage::canceled, std::string_view("canceled")},
        std::pair{SubtitleRecognitionStage::expired, std::string_view("expired")},
    };
};
