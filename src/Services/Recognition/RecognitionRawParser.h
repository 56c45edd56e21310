#pragma once

#include "Services/Recognition/ParsedRecognition.h"
#include "Services/Recognition/RecognitionParseContext.h"

#include "Models/Subtitle/RecognitionRawEnvelope.h"

#include <QSet>
#include <QString>

// A provider parser: turns a raw recognition envelope of one provider and
// answer format into a subtitle document. Stateless; synchronous; throws
// RecognitionParseError.
class RecognitionRawParser
{
public:
    virtual ~RecognitionRawParser() = default;
    virtual QString provider() const = 0;
    virtual QSet<QString> supportedSchemas() const = 0;
    virtual int version() const = 0;
    virtual ParsedRecognition parse(const RecognitionRawEnvelope &envelope,
                                    const RecognitionParseContext &context) const = 0;
};
