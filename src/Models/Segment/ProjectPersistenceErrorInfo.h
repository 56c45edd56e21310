#pragma once

#include <QString>
#include <QUuid>

// One failed save or load of a project file, shown as a banner or an alert.
struct ProjectPersistenceErrorInfo {
    QUuid id = QUuid::createUuid(); // new for every failure: two failures are never equal
    QString message;                 // the error's description, in the interface language
    QString projectURL;              // path of the project file

    friend bool operator==(const ProjectPersistenceErrorInfo &, const ProjectPersistenceErrorInfo &) = default;
};
