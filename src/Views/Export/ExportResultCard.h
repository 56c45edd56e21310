#pragma once

#include "Models/Export/ExportReceipt.h"
#include "Views/Export/ProgressCardFrame.h"

#include <optional>

class ConfigStore;
class ExportReceiptView;
class ProgressResultFooter;
class QLabel;

// The card of a run that has ended: a completed export with its receipt, a
// completed proxy with its message, or a failure with its error and, when the
// run had finished some outputs before it stopped, the receipt of those (with
// the outputs it did not write) and the button that opens their folder. Done
// (also Return) dismisses it.
class ExportResultCard : public ProgressCardFrame
{
    Q_OBJECT

public:
    // A completion: the receipt when the run was an export, else the message alone.
    static ExportResultCard *completion(const std::optional<QString> &message,
                                        const std::optional<ExportReceipt> &receipt,
                                        const ConfigStore *configStore, QWidget *parent = nullptr);
    static ExportResultCard *failure(const std::optional<QString> &message,
                                     const std::optional<ExportReceipt> &written = std::nullopt,
                                     const ConfigStore *configStore = nullptr, QWidget *parent = nullptr);

    bool isFailure() const { return m_failure; }
    QLabel *titleLabel() const { return m_title; }
    // The completion message or the error, in the body (null when it is in the footer or absent).
    QLabel *bodyLabel() const { return m_body; }
    ExportReceiptView *receiptView() const { return m_receipt; }
    ProgressResultFooter *footer() const { return m_footer; }

Q_SIGNALS:
    void doneRequested();
    void openDirectoryRequested(const QString &directory);

private:
    explicit ExportResultCard(bool failure, QWidget *parent);
    void addBody(const std::optional<QString> &message);
    void addFooter(const std::optional<QString> &message, const std::optional<QString> &directory);

    bool m_failure;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    ExportReceiptView *m_receipt = nullptr;
    ProgressResultFooter *m_footer = nullptr;
};
