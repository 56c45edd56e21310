#pragma once

#include "Planning/ExportParamsDraft.h"

#include <QList>
#include <QString>

#include <optional>

// The words of the export parameter sheet for one draft: the output size and
// frame rate, the summaries, the notes, hints and warnings beside the
// controls, and the labelled choices of the pickers. Read only; every value
// comes from the draft.
class ExportParamsTexts
{
public:
    using Hint = ExportParamsDraft::Hint;
    using HintLevel = ExportParamsDraft::HintLevel;
    template <typename T>
    using Options = ExportParamsDraft::Options<T>;

    explicit ExportParamsTexts(const ExportParamsDraft &draft) : m_d(draft) {}

    QString outputSizeText() const;
    QString fpsOutputText() const;
    std::optional<QString> sizeWarning() const;
    std::optional<QString> fpsWarning() const;
    QString sourceSummary() const;
    // "W × H · fps · codec · rate · encoder".
    QString summaryText() const;
    QString estimateText() const;
    QString formatNote() const;
    std::optional<QString> codecHint() const;
    QList<Hint> transcodeHintTexts() const;
    QString followSubtitle() const;
    Options<HardwareControlMode> controlOptions() const;
    Options<HardwareEngine> engineOptions() const;
    Options<QString> speedOptions() const;
    QString speedNote() const;
    QString audioNote() const;
    std::optional<QString> engineWarning() const;
    // Why the encoding choice is disabled, when it is.
    std::optional<QString> encodingNote() const;
    QString advancedSummary() const;
    QString fixedProfileLabel() const;
    QString profileNote() const;
    Options<ExportProfile> profileOptions() const;

private:
    const ExportParamsDraft &m_d;
};
