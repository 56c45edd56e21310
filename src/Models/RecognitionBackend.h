#pragma once

#include "Models/RawValueEnum.h"

// The back end that recognises a video's speech; `appleSpeech` (its stored text)
// is the on-device one, which runs pocketsphinx here (Services/Speech/).
enum class RecognitionBackend { cloud, doubao, appleSpeech };

template <>
struct RawValueTable<RecognitionBackend> {
    static constexpr std::string_view typeName = "RecognitionBackend";
    static constexpr std::array entries = {
        std::pair{RecognitionBackend::cloud, std::string_view("cloud")},
        std::pair{RecognitionBackend::doubao, std::string_view("doubao")},
        std::pair{RecognitionBackend::appleSpeech, std::string_view("appleSpeech")},
    };
};

KADREL_RAW_VALUE_JSON(RecognitionBackend)
