/*
 * Carries an unsaved document in an exception, filling m_what from m_reason because reason is
 * already moved-from.
 */
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"

SubtitleDocumentNotSaved::SubtitleDocumentNotSaved(SubtitleDocument document, QString videoPath, QString reason)
    : m_document(std::move(document)), m_videoPath(std::move(videoPath)), m_reason(std::move(reason)),
      m_what(m_reason.toStdString())
{
}
