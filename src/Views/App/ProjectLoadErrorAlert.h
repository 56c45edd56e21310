#pragma once

#include "Models/Segment/ProjectPersistenceErrorInfo.h"

#include <QMessageBox>

// Tells that the project of the video just opened could not be read (the
// video has been closed): the reason and the project file's path, with a
// button that shows that file in the file manager. Either button closes it.
class ProjectLoadErrorAlert : public QMessageBox
{
    Q_OBJECT

public:
    explicit ProjectLoadErrorAlert(const ProjectPersistenceErrorInfo &error, QWidget *parent = nullptr);

    QAbstractButton *okButton() const { return m_ok; }

private:
    QAbstractButton *m_reveal = nullptr;
    QAbstractButton *m_ok = nullptr;
};
