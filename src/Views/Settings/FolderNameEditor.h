#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppTextField;
class QHBoxLayout;
class QLabel;

// One folder-name row of the export archive page: a leading widget (a group
// chip or a title), a field and a reset button, with the reason a typed name
// is refused under it. Each change of the field is judged at once and a valid
// name (or a cleared field) is stored through `save`; a refused one stays in
// the field with its message and stores nothing. Outside changes of the stored
// name replace the field unless it holds a refused draft.
class FolderNameEditor : public QWidget
{
    Q_OBJECT

public:
    struct Hooks {
        std::function<std::optional<QString>()> stored;
        std::function<bool(const QString &trimmed)> clashes;
        std::function<void(const std::optional<QString> &name)> save;
        // Restores the defaults; the field is emptied afterwards.
        std::function<void()> reset;
        // Whether there is anything to reset.
        std::function<bool()> canReset;
    };

    FolderNameEditor(QWidget *leading, int errorIndent, Hooks hooks, QWidget *parent = nullptr);

    AppTextField *field() const { return m_field; }
    AppButton *resetButton() const { return m_reset; }
    // Empty while the draft is fine.
    QString error() const;

    // Re-reads the stored name and the reset state.
    void storedChanged();

private:
    void validateAndSave(const QString &text);
    void setError(const std::optional<QString> &error);

    Hooks m_hooks;
    AppTextField *m_field = nullptr;
    AppButton *m_reset = nullptr;
    QLabel *m_error = nullptr;
    bool m_hasError = false;
};
