#pragma once

#include "Models/Batch/BatchItemStatus.h"
#include "Models/Batch/BatchTaskSummary.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class BatchStore;
class QLabel;
class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;

// The batch window's third step: the run's overall progress, counts, elapsed
// time and, after a cancelled remote recognition, its billing outcome; under
// it one row per file with its state. Rows are made once per run and
// updated in place, so a long list stays cheap while progress streams in.
class BatchExecutionStep : public QWidget
{
    Q_OBJECT

public:
    explicit BatchExecutionStep(BatchStore *store, QWidget *parent = nullptr);

    QString titleText() const;
    QString percentText() const;
    // The visible count labels' texts, in order.
    QStringList countTexts() const;
    // The cancel outcome line; empty while it is hidden.
    QString cancelOutcomeText() const;
    // The status text of a file's row; empty without such a row.
    QString statusTextFor(const QString &filePath) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QWidget *widget = nullptr;
        QWidget *iconHolder = nullptr;
        QLabel *icon = nullptr;
        QWidget *spinner = nullptr;
        QProgressBar *bar = nullptr;
        QLabel *message = nullptr;
        QLabel *status = nullptr;
        std::optional<BatchItemStatus> shown;
    };

    void rebuildRows();
    void syncRows();
    void syncRow(Row &row, const BatchItemStatus &status);
    void syncHeader();

    QPointer<BatchStore> m_store;
    QLabel *m_title = nullptr;
    QLabel *m_finishedIcon = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_overall = nullptr;
    QHBoxLayout *m_counts = nullptr;
    QList<QLabel *> m_countLabels;
    QLabel *m_elapsed = nullptr;
    QLabel *m_cancelOutcome = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_list = nullptr;
    QHash<QString, Row> m_rowByPath;
    QStringList m_rowOrder;
    std::optional<BatchTaskSummary> m_shownSummary;
};
