#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ConfigStore;
class QAbstractButton;
class QKeyEvent;

// The content of the group popover: a no-group row and a grid of the 26
// letters (seven columns) in their colours, the current group marked. While
// shown it captures plain letter keys (picking that letter) and Esc (picking
// the current value unchanged) ahead of the application's shortcuts, as long
// as no text input has the focus. It never closes itself: the presenter
// closes its popover in `onSelect`.
class SegmentGroupPicker : public QWidget
{
    Q_OBJECT

public:
    using OnSelect = std::function<void(const std::optional<QString> &letter)>;

    static constexpr int kWidth = 252;
    static constexpr int kColumns = 7;
    static constexpr int kCellSize = 28;
    static constexpr int kSpacing = 6;

    SegmentGroupPicker(std::optional<QString> selected, OnSelect onSelect, const ConfigStore *store = nullptr,
                       QWidget *parent = nullptr);
    ~SegmentGroupPicker() override;

    // The key rule; true when the key was taken.
    bool handleKeyEvent(const QKeyEvent *event);

    bool isKeyCaptureInstalled() const { return m_captureInstalled; }
    void installKeyCapture();
    void removeKeyCapture();

    QAbstractButton *ungroupedRow() const { return m_ungrouped; }
    QAbstractButton *letterButton(const QString &letter) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void select(const std::optional<QString> &letter);
    void refreshTexts();

    std::optional<QString> m_selected;
    OnSelect m_onSelect;
    QPointer<const ConfigStore> m_store;
    bool m_captureInstalled = false;
    class QLabel *m_title = nullptr;
    QAbstractButton *m_ungrouped = nullptr;
    QList<QAbstractButton *> m_letters;
};
