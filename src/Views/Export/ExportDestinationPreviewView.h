#pragma once

#include "Models/Export/ExportDestinationPreview.h"
#include "Models/Export/ExportRequest.h"
#include "Planning/ExportPreviewTree.h"

#include <QWidget>

#include <optional>

class ActivitySpinner;
class ElidedLabel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Where the files of an export request will be written: a header with the
// number of files, then a card with the root folder, the number of folders
// and the indented tree of the folders below the root, each with the files
// it receives. Drawn from its three inputs only; the tree is built again at
// every change.
class ExportDestinationPreviewView : public QWidget
{
    Q_OBJECT

public:
    enum class ContentState { computing, empty, tree };

    explicit ExportDestinationPreviewView(QWidget *parent = nullptr);

    void setContent(const ExportRequest &request, const std::optional<ExportDestinationPreview> &preview,
                    bool isComputing);

    // 1 for the whole audio, else one per item.
    int fileCount() const;
    // "…" before the first plan, else the root folder's own name.
    QString rootName() const;
    const ExportPreviewTree &tree() const { return m_tree; }
    ContentState contentState() const;

    QLabel *fileCountLabel() const { return m_fileCount; }
    ActivitySpinner *headerSpinner() const { return m_headerSpinner; }
    ElidedLabel *rootLabel() const { return m_rootName; }
    QLabel *directoryCountLabel() const { return m_directoryCount; }
    QLabel *rootFilesLabel() const { return m_rootFiles; }
    // The shown rows' prefix + name texts and their count texts, in order.
    QList<QPair<QString, QString>> shownRows() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildRows();

    ExportRequest m_request;
    std::optional<ExportDestinationPreview> m_preview;
    bool m_isComputing = false;
    ExportPreviewTree m_tree;

    QLabel *m_title = nullptr;
    QLabel *m_fileCount = nullptr;
    ActivitySpinner *m_headerSpinner = nullptr;
    QLabel *m_rootIcon = nullptr;
    ElidedLabel *m_rootName = nullptr;
    QLabel *m_directoryCount = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_computingText = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_rootFilesRow = nullptr;
    QLabel *m_rootFilesIcon = nullptr;
    QLabel *m_rootFiles = nullptr;
    QList<QWidget *> m_treeRows;
};
