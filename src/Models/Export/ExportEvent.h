#pragma once

#include "Models/Export/ExportOutputOutcome.h"
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportResult.h"
#include "Models/Export/PreparedExportSettings.h"

#include <QList>

#include <variant>

// One element of an export run's event stream. Failure and cancellation end
// the stream with an error instead of an event.
class ExportEvent
{
public:
    // `outputEnded` (runs of several outputs only) follows each output as it is
    // written or given up, before the next one starts.
    enum class Kind { prepared, progress, completed, outputEnded };

    static ExportEvent prepared(QList<PreparedExportSettings> settings) { return ExportEvent(std::move(settings)); }
    static ExportEvent progress(ExportProgressState state) { return ExportEvent(std::move(state)); }
    static ExportEvent completed(ExportResult result) { return ExportEvent(std::move(result)); }
    static ExportEvent outputEnded(ExportOutputOutcome outcome) { return ExportEvent(std::move(outcome)); }

    Kind kind() const { return Kind(m_value.index()); }
    // The payload of the event's own kind; nullptr for the other kinds.
    const QList<PreparedExportSettings> *preparedSettings() const { return std::get_if<0>(&m_value); }
    const ExportProgressState *progressState() const { return std::get_if<1>(&m_value); }
    const ExportResult *result() const { return std::get_if<2>(&m_value); }
    const ExportOutputOutcome *outputOutcome() const { return std::get_if<3>(&m_value); }

private:
    using Value = std::variant<QList<PreparedExportSettings>, ExportProgressState, ExportResult, ExportOutputOutcome>;
    template <typename T>
    explicit ExportEvent(T payload) : m_value(std::move(payload))
    {
    }
    Value m_value;
};
