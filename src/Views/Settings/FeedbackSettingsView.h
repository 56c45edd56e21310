#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppTextField;
class ActivitySpinner;
class FeedbackRow;
class FeedbackStore;
class QLabel;
class QVBoxLayout;
class SettingsFormSection;

// The feedback page of the settings window: pick a category, write the
// feedback and an optional contact, send it, and read earlier feedback with
// the service's replies. It holds only what the user is typing; everything
// else is the feedback store's state, and its buttons call the store. The
// history is read once each time the page is created and first shown.
class FeedbackSettingsView : public QWidget
{
    Q_OBJECT

public:
    enum class History { empty, loading, list };

    explicit FeedbackSettingsView(FeedbackStore *store, QWidget *parent = nullptr);

    qint64 category() const { return m_category; }
    void setCategory(qint64 category);
    // Codes 1 to 4, in that order.
    AppButton *categoryButton(qint64 category) const;
    AppTextField *contentField() const { return m_content; }
    // Replaces the feedback being typed (the field announces only the user's edits).
    void setContent(const QString &text);
    AppTextField *contactField() const { return m_contact; }
    AppButton *submitButton() const { return m_submit; }
    // Null while the store holds no token.
    AppButton *refreshButton() const;
    // Null unless more history can be read.
    AppButton *loadMoreButton() const;

    bool canSubmit() const;
    QString counterText() const;
    // The notice, else the failure text, else empty.
    QString resultText() const;
    // "checkmark.circle.fill", "exclamationmark.circle.fill" or empty.
    QString resultSymbol() const;
    History history() const;
    QList<FeedbackRow *> rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refreshForm();
    void refreshResult();
    void refreshHistory();
    void restyle();
    static QFont semiboldFont();

    QPointer<FeedbackStore> m_store;
    qint64 m_category = 1;
    bool m_didLoad = false;

    QLabel *m_intro = nullptr;
    QList<AppButton *> m_categories;
    AppTextField *m_content = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_contactLabel = nullptr;
    AppTextField *m_contact = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_result = nullptr;
    AppButton *m_submit = nullptr;

    SettingsFormSection *m_historySection = nullptr;
    QLabel *m_historyTitle = nullptr;
    AppButton *m_refresh = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QWidget *m_loadingRow = nullptr;
    ActivitySpinner *m_loadingSpinner = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listRows = nullptr;
    QList<FeedbackRow *> m_rows;
    AppButton *m_loadMore = nullptr;
};
