#pragma once

#include "Models/Subtitle/SubtitleCapabilities.h"
#include "Models/Subtitle/SubtitleSource.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
struct SubtitleDocument;

// A read-only summary of one subtitle document: where it came from, when it
// was made, its language, how many cues it holds and which details its cues
// carry (timing, speaker, emotion, gender, volume, confidence). The values
// can be selected and copied; every text from the document is shown as plain
// text. Without a document it shows nothing.
class SubtitleInfoPopover : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    static constexpr int kPadding = 12;

    enum class Row { source, createdAt, language, cueCount };
    enum class Capability { timing, speaker, emotion, gender, volume, confidence };

    // Reads what it shows from `document` (may be null); keeps no reference to it.
    explicit SubtitleInfoPopover(const SubtitleDocument *document, QWidget *parent = nullptr);

    void setDocument(const SubtitleDocument *document);
    bool hasDocument() const { return m_summary.has_value(); }

    // Where a document came from, as shown: a recogniser's own name when it
    // has one (even an empty one), else the built-in recogniser; imports and
    // manual results by their kind only.
    static QString sourceText(const SubtitleSource &source);
    static QString timingText(SubtitleCapabilities::Timing timing);
    // The creation time in the active language's medium date and short time.
    static QString createdAtText(const QDateTime &createdAt);

    QLabel *valueLabel(Row row) const;
    QLabel *capabilityValue(Capability capability) const;
    // The symbol the capability's row shows: a tick when the cues carry it.
    QString capabilitySymbol(Capability capability) const;

private:
    struct Summary {
        std::optional<QString> language;
        SubtitleSource source;
        SubtitleCapabilities capabilities;
        qint64 cueCount = 0;
    };
    struct CapabilityRow {
        QLabel *icon = nullptr;
        QLabel *label = nullptr;
        QLabel *value = nullptr;
        QString symbol;
    };

    void build();
    void refresh();
    void fillTexts();

    std::optional<Summary> m_summary;
    QLabel *m_title = nullptr;
    QWidget *m_body = nullptr;
    QList<QLabel *> m_rowLabels;
    QList<QLabel *> m_rowValues;
    QLabel *m_capabilitiesTitle = nullptr;
    QList<CapabilityRow> m_capabilities;
};
