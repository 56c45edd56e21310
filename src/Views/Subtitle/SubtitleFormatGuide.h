#pragma once

#include <QWidget>

class AppButton;
class QGridLayout;
class QLabel;
class QToolButton;

// A help text on our JSON subtitle document for someone who writes a
// recognition result by hand: a title and an introduction, a table of the
// main fields (whether each is required, and a note), an example document
// that unfolds on request, and two buttons that copy a guide text or the
// example to the clipboard as plain text. The example is built anew whenever
// it is shown or copied, so its language, source name and cue text follow the
// interface language. Only the example's text can be selected.
class SubtitleFormatGuide : public QWidget
{
    Q_OBJECT

public:
    explicit SubtitleFormatGuide(QWidget *parent = nullptr);

    static QString exampleJSON();
    static QString guideText();

    bool isShowingExample() const { return m_showingExample; }
    void setShowingExample(bool showing);

    QToolButton *exampleToggle() const { return m_toggle; }
    QLabel *exampleLabel() const { return m_example; }
    QWidget *exampleBox() const { return m_exampleBox; }
    AppButton *copyGuideButton() const { return m_copyGuide; }
    AppButton *copyExampleButton() const { return m_copyExample; }
    // The cell texts of the field table, header row first.
    QList<QStringList> tableTexts() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void restyle();
    static void copy(const QString &text);

    bool m_showingExample = false;
    QLabel *m_intro = nullptr;
    QGridLayout *m_grid = nullptr;
    QToolButton *m_toggle = nullptr;
    QWidget *m_exampleBox = nullptr;
    QLabel *m_example = nullptr;
    AppButton *m_copyGuide = nullptr;
    AppButton *m_copyExample = nullptr;
    QList<QLabel *> m_secondary;
};
