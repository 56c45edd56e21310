#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The summary shown after an export: of all its outputs, or of those a run
// that stopped part-way had finished.
struct ExportReceipt {
    struct Item {
        int id = 0;               // position in the run's output list, from 0
        QString name;             // segment display name, or the file's base name
        QString typeLabel;        // localised export-type label
        QString format;           // output extension in upper case
        qint64 sizeBytes = 0;
        std::optional<QString> groupId;
        // The source's tracks the output holds converted, each with what it
        // became ("audio track 1 (pcm_u8) converted to ALAC"): a lossless
        // export is lossless only for the rest.
        QStringList conversions = {};

        bool operator==(const Item &) const = default;
    };

    // An expected output that was not written, and why.
    struct FailedItem {
        QString name;
        QString message;

        bool operator==(const FailedItem &) const = default;
    };

    QString sourceName;
    qint64 sourceSize = 0;
    qint64 outputSize = 0;        // sum of the output files on disk
    QList<Item> items;
    QList<FailedItem> failedItems;
    qint64 discardedBytes = 0;    // 0 unless coversFullTimeline
    bool coversFullTimeline = false;
    QString outputDirectory;
    // What a run the user cancelled had finished before the cancel.
    bool stoppedByUser = false;

    // Source bytes not spent on the outputs; never negative.
    qint64 savedBytes() const;
    // savedBytes / sourceSize, 0 for an empty source.
    double savedRatio() const;

    bool operator==(const ExportReceipt &) const = default;
};
