#pragma once

#include <QWidget>

#include <functional>

class AppTextField;

// The name field of one speed preset. It edits a draft that shows the stored
// name and follows outside changes; Return or the loss of focus commits the
// draft trimmed of white space. A blank draft puts the stored name back: a
// name can be replaced here but not cleared.
class PresetNameField : public QWidget
{
    Q_OBJECT

public:
    explicit PresetNameField(std::function<void(const QString &name)> commit, QWidget *parent = nullptr);
    ~PresetNameField() override;

    void setValue(const QString &value);
    void setPlaceholder(const QString &placeholder);
    AppTextField *field() const { return m_field; }

private:
    void commitDraft();

    std::function<void(const QString &)> m_commit;
    QString m_value;
    AppTextField *m_field = nullptr;
};
