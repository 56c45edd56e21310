#pragma once

#include "Models/Export/ExportParamsHelpTopic.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// The explanation of one help topic under its row, shown only while that
// topic is the open one: the title, then one bulleted line per row text.
class ExportHelpCard : public QWidget
{
    Q_OBJECT

public:
    explicit ExportHelpCard(ExportParamsHelpTopic topic, QWidget *parent = nullptr);

    ExportParamsHelpTopic topic() const { return m_topic; }
    // Shown while `openTopic` is this card's topic; texts looked up again.
    void refresh(std::optional<ExportParamsHelpTopic> openTopic);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ExportParamsHelpTopic m_topic;
    QLabel *m_title = nullptr;
    QList<QLabel *> m_rows;
};
