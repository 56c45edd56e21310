#pragma once

#include "Models/Update/UpdateManifest.h"

#include <QDialog>
#include <QPointer>

class AppButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class UpdateStore;

// The update sheet: a newer release with its notes, one card per trusted
// download channel (the recommended one first and outlined), links, the
// installation steps, and the website, skip, later and download buttons. A
// forced release shows the warning symbol and line and offers no skip. It
// reads the update store on every change and calls its operations; release
// notes are shown as plain text. Window-modal, 620 × 600; Esc is "later".
class UpdateAvailableSheet : public QDialog
{
    Q_OBJECT

public:
    UpdateAvailableSheet(UpdateStore *store, QWidget *parent = nullptr);
    ~UpdateAvailableSheet() override;

    // "sha256 " and the lowercased checksum, shortened to its first 8 and last 4 characters from 17 on.
    static QString checksumLabel(const QString &checksum);

    // One download card as shown.
    struct Card {
        UpdateManifest::Download download;
        bool primary = false;
        QString title;
        QString sizeText;      // empty without a size
        QString checksumText;  // empty without a checksum
        AppButton *downloadButton = nullptr;
        AppButton *checksumButton = nullptr;
        QWidget *badge = nullptr;
    };

    // For tests and screenshots.
    bool isWaiting() const;
    QString headerSymbol() const { return m_headerSymbolName; }
    QString titleText() const;
    QString subtitleText() const;
    bool showsForceMessage() const;
    QString requirementText() const;  // empty when none shows
    QStringList noteLines() const;
    QString originNote() const;
    int columnCount() const { return m_columns; }
    const QList<Card> &cards() const { return m_cards; }
    AppButton *skipButton() const { return m_skip; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *downloadButton() const { return m_download; }
    AppButton *releaseNotesButton() const { return m_releaseNotes; }

public Q_SLOTS:
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildBody();
    // Two columns of cards where two of the widest fit the width of the body.
    int columnsFor(const QList<QWidget *> &cards) const;
    QWidget *makeCard(const UpdateManifest::Download &download, bool primary);

    QPointer<UpdateStore> m_store;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_showing = nullptr;
    QLabel *m_headerSymbol = nullptr;
    QWidget *m_headerCircle = nullptr;
    QString m_headerSymbolName;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_forceMessage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    AppButton *m_openWebsite = nullptr;
    AppButton *m_skip = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_download = nullptr;
    AppButton *m_releaseNotes = nullptr;
    QLabel *m_requirement = nullptr;
    QLabel *m_origin = nullptr;
    QList<QLabel *> m_notes;
    QList<Card> m_cards;
    int m_columns = 1;
};
