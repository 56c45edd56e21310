#pragma once

#include <QString>
#include <QWidget>

class AppButton;
class ElidedLabel;
class QBoxLayout;
class QCheckBox;
class QLabel;
class WrappingTextBlock;

// Where the outputs of an export go: the base folder (with Change and Reset
// to Default), the folder named after the video, and a banner when the base
// folder cannot be written. A value view: the options dialog gives every
// input and acts on the signals.
class ExportOptionsDirectorySection : public QWidget
{
    Q_OBJECT

public:
    struct Inputs {
        QString baseDirectory;
        QString videoBaseName;
        bool isWritable = true;
        bool isDefault = true;
        bool appendVideoName = true;

        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    explicit ExportOptionsDirectorySection(QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }

    // The folder the files land in: the base, plus the video's folder when asked.
    QString displayPath() const;
    QString rootFolderName() const;

    AppButton *resetButton() const { return m_reset; }
    AppButton *changeButton() const { return m_change; }
    QCheckBox *appendVideoNameBox() const { return m_append; }
    WrappingTextBlock *pathLabel() const { return m_path; }
    ElidedLabel *arrowLabel() const { return m_arrow; }
    QWidget *notWritableBanner() const { return m_banner; }
    AppButton *bannerButton() const { return m_bannerButton; }

Q_SIGNALS:
    void appendVideoNameChanged(bool append);
    void chooseRequested();
    void resetRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void layOutAppendRow();

    Inputs m_inputs;
    QLabel *m_title = nullptr;
    AppButton *m_reset = nullptr;
    QWidget *m_pathBox = nullptr;
    QLabel *m_folderIcon = nullptr;
    WrappingTextBlock *m_path = nullptr;
    AppButton *m_change = nullptr;
    QCheckBox *m_append = nullptr;
    ElidedLabel *m_arrow = nullptr;
    QBoxLayout *m_appendRow = nullptr;
    bool m_arrowBeside = true;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    AppButton *m_bannerButton = nullptr;
};
