#pragma once

#include "Models/RecognitionBackend.h"

#include <QAbstractButton>

class QLabel;

// One selectable back end on the recognition page: a radio mark, the title
// (with the "recommended" badge on the cloud card) and a wrapping
// description, on a rounded ground that is filled and outlined in the accent
// colour while the card is the chosen one. While locked the card is disabled
// and, unless chosen, dimmed.
class RecognitionBackendCard : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RecognitionBackendCard(RecognitionBackend backend, QWidget *parent = nullptr);

    RecognitionBackend backend() const { return m_backend; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // The opacity the card is drawn at (0.55 when locked and not chosen).
    double drawnOpacity() const;
    bool hasBadge() const;
    void retranslate();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    RecognitionBackend m_backend;
    bool m_chosen = false;
    bool m_locked = false;
    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_detail = nullptr;
};
