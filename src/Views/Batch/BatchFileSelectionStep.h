#pragma once

#include <QPointer>
#include <QWidget>

class AppButton;
class BatchStore;
class ElidedLabel;
class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class VideoStore;

// The batch window's first step: the folder, its videos with a checkbox each
// (the one open in the main window marked), select all and deselect all. A
// click anywhere on a row toggles it. Keeps no state: the folder, the files
// and the selection are the store's.
class BatchFileSelectionStep : public QWidget
{
    Q_OBJECT

public:
    BatchFileSelectionStep(BatchStore *store, VideoStore *videoStore, QWidget *parent = nullptr);

    // The size column's text: the file size, "—" for 0 bytes or less.
    static QString sizeText(qint64 bytes);

    QCheckBox *checkBoxFor(const QString &filePath) const;
    bool showsEmptyState() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildRows();
    void syncChecks();
    void retranslate();

    QPointer<BatchStore> m_store;
    QPointer<VideoStore> m_videoStore;
    QLabel *m_directoryTitle = nullptr;
    ElidedLabel *m_directory = nullptr;
    AppButton *m_selectAll = nullptr;
    AppButton *m_deselectAll = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QList<QPair<QString, QCheckBox *>> m_checks;
    QList<QLabel *> m_currentBadges;
};
