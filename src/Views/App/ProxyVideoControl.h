#pragma once

#include <QWidget>

class ActivitySpinner;
class AppButton;
class BatchActivity;
class ProxyGenerationRequester;
class QLabel;
class TintedCapsuleButton;
class ToastStore;
class VideoStore;

// The header's proxy item: which file the player plays (a capsule that
// switches between the proxy and the original), a spinner while a proxy is
// being made, or a button that asks for one. Without a requester there is
// nobody to make a proxy, so the button is not shown.
class ProxyVideoControl : public QWidget
{
    Q_OBJECT

public:
    enum class State { generating, playingProxy, playingOriginal, noProxy };

    ProxyVideoControl(VideoStore *videoStore, ProxyGenerationRequester *requester, BatchActivity *batch,
                      ToastStore *toastStore, QWidget *parent = nullptr);

    State state() const;

    QWidget *generatingRow() const { return m_generating; }
    TintedCapsuleButton *sourceButton() const { return m_source; }
    // Whether the spinner shown while a proxy is made has its text beside
    // it; a toolbar short of room leaves the spinner alone (its tooltip says
    // what it is). Shown by default.
    void setGeneratingTextShown(bool shown);
    bool isGeneratingTextShown() const { return m_generatingTextShown; }
    // The room that text takes beside the spinner while a proxy is made; 0 otherwise.
    int generatingTextWidth() const;
    AppButton *generateButton() const { return m_generate; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void follow();
    void toggleSource();
    void startGeneration();

    VideoStore *m_videoStore;
    ProxyGenerationRequester *m_requester;
    BatchActivity *m_batch;
    ToastStore *m_toastStore;
    QWidget *m_generating = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    QLabel *m_generatingLabel = nullptr;
    bool m_generatingTextShown = true;
    TintedCapsuleButton *m_source = nullptr;
    AppButton *m_generate = nullptr;
};
