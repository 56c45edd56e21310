#include "Foundation/OutputTemporary.h"

#include "Foundation/OutputsInProgress.h"

#include <QFileInfo>

OutputTemporary::OutputTemporary(const QString &target)
    : m_recorded(QFileInfo(SaveTemporary::replacedFile(target)).absoluteFilePath())
{
    // Recorded first: a kill between the two leaves a record without a
    // temporary, which the next start forgets, never the other way round.
    OutputsInProgress::add(m_recorded);
    m_temporary = std::make_unique<SaveTemporary>(target, std::nullopt, SaveTemporary::Form::namedWithExtension);
}

OutputTemporary::~OutputTemporary()
{
    // The temporary is gone (or in place) before the record forgets it.
    m_temporary.reset();
    OutputsInProgress::remove(m_recorded);
}

int OutputTemporary::commit()
{
    return m_temporary->commit();
}
