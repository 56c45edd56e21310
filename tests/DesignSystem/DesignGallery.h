#pragma once

#include <QWidget>

class ToastStore;

// Every shared component on one panel, for looking at the design system as a
// whole (light and dark) during development and in screenshots.
class DesignGallery : public QWidget
{
    Q_OBJECT

public:
    explicit DesignGallery(QWidget *parent = nullptr);
    ~DesignGallery() override;

    ToastStore *toastStore() const { return m_toasts; }

private:
    ToastStore *m_toasts = nullptr;
};
