#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AppButton;
class VideoStore;

// The list of the ten playback speeds; the current one carries a check mark.
// Picking a row sets the store's speed level and then reports `selected`.
class PlayerSpeedOptions : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerSpeedOptions(VideoStore *videoStore, QWidget *parent = nullptr);

    // "0.1x" … "8x": whole speeds without decimals, others as "%g"; no locale.
    static QString speedText(float speed);

    AppButton *row(int index) const { return m_rows.value(index); }
    int checkedIndex() const;

Q_SIGNALS:
    void selected();

private:
    void refresh();

    QPointer<VideoStore> m_videoStore;
    QList<AppButton *> m_rows;
};
