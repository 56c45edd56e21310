#pragma once

#include "Models/Subtitle/PendingRecognitionCancel.h"
#include "Models/Subtitle/RecognitionCancelReport.h"

#include <QString>

// The texts of a recognition cancel as the dialogs show them, in the active
// language (interface thread).
namespace RecognitionCancelText {

// What a pending cancel asks: a billed cloud task names what cancelling now
// costs, a Doubao task that its remote work is abandoned.
struct Question {
    QString title;
    QString message;
    QString confirmTitle;
    QString keepTitle;
};

Question question(const PendingRecognitionCancel &pending);
// How a cancel ended, for its back end.
QString outcome(const RecognitionCancelReport &report);

} // namespace RecognitionCancelText
