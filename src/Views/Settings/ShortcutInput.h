#pragma once

#include <QWidget>

#include <functional>

class AppTextField;
class QLabel;

// One labelled key field of the shortcut page. The field edits a draft: it
// shows the stored text, follows outside changes of it, keeps what is typed
// trimmed of blanks and in lower case, and hands the draft to `commit` on
// Return or when the field loses the keyboard focus, only when it differs
// from the stored text.
class ShortcutInput : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutInput(std::function<void(const QString &text)> commit, QWidget *parent = nullptr);
    ~ShortcutInput() override;

    void setLabel(const QString &label);
    void setPlaceholder(const QString &placeholder);
    // The stored text; the draft follows when it differs.
    void setValue(const QString &value);
    QString value() const { return m_value; }
    QString draft() const;

    AppTextField *field() const { return m_field; }
    QLabel *label() const { return m_label; }

    // The typed text as the field keeps it: without blanks (not line breaks)
    // at both ends, in lower case.
    static QString cleaned(const QString &typed);

private:
    void commitDraft();

    std::function<void(const QString &)> m_commit;
    QString m_value;
    QLabel *m_label = nullptr;
    AppTextField *m_field = nullptr;
};
