#pragma once

#include "Models/Video/VideoLoadFailure.h"

#include <QMessageBox>

// Tells that a file could not be opened as a video (nothing is open now):
// the file's path and the reason. OK closes it.
class VideoLoadFailureAlert : public QMessageBox
{
    Q_OBJECT

public:
    explicit VideoLoadFailureAlert(const VideoLoadFailure &failure, QWidget *parent = nullptr);

    QAbstractButton *okButton() const { return m_ok; }

private:
    QAbstractButton *m_ok = nullptr;
};
