#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/RawValueEnum.h"

#include <QList>
#include <QStringList>

// The explanations behind the "?" buttons of the export parameter sheet. At
// most one is open at a time.
enum class ExportParamsHelpTopic { codec, control, quality, speed, engine, downgrade, profile };

template <>
struct RawValueTable<ExportParamsHelpTopic> {
    static constexpr std::string_view typeName = "ExportParamsHelpTopic";
    static constexpr std::array entries = {
        std::pair{ExportParamsHelpTopic::codec, std::string_view("codec")},
        std::pair{ExportParamsHelpTopic::control, std::string_view("control")},
        std::pair{ExportParamsHelpTopic::quality, std::string_view("quality")},
        std::pair{ExportParamsHelpTopic::speed, std::string_view("speed")},
        std::pair{ExportParamsHelpTopic::engine, std::string_view("engine")},
        std::pair{ExportParamsHelpTopic::downgrade, std::string_view("downgrade")},
        std::pair{ExportParamsHelpTopic::profile, std::string_view("profile")},
    };
};

namespace ExportParamsHelpTopics {

const L10nKey &titleKey(ExportParamsHelpTopic topic);
// Six for codec, four for engine, three for the others.
const QList<L10nKey> &rowKeys(ExportParamsHelpTopic topic);

// The texts in the active interface language.
QString title(ExportParamsHelpTopic topic);
QStringList rows(ExportParamsHelpTopic topic);

} // namespace ExportParamsHelpTopics
