#pragma once

#include <QStringList>
#include <QWidget>

class ConfigStore;
class QCheckBox;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;

// How the outputs of an export are filed below the root: one folder per
// group letter and one folder per export spec, each with the subfolders it
// would create shown as chips (at most `maxChips`, then "+n"). A choice the
// request cannot use is shown disabled with a hint below it. A value view.
class ExportOptionsArchiveSection : public QWidget
{
    Q_OBJECT

public:
    struct Inputs {
        bool organizeByGroup = false;
        bool hasGroupedSegments = false;
        QStringList groupLetters;
        bool organizeBySpec = false;
        bool isSpecAvailable = false;
        QStringList specFolderNames;
        int maxChips = 3;

        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    // `configStore` colours the group badges; it may be null.
    explicit ExportOptionsArchiveSection(const ConfigStore *configStore = nullptr, QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }

    QCheckBox *groupBox() const { return m_groupBox; }
    QCheckBox *specBox() const { return m_specBox; }
    QLabel *groupHint() const { return m_groupHint; }
    QLabel *specHint() const { return m_specHint; }
    QWidget *groupChips() const { return m_groupChips; }
    QWidget *specChips() const { return m_specChips; }
    // The texts of a chip row: badge letters, names, and "+n".
    static QStringList chipTexts(const QWidget *chips);

Q_SIGNALS:
    void organizeByGroupChanged(bool organize);
    void organizeBySpecChanged(bool organize);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void fillChips(QWidget *chips, const QStringList &entries, bool groups, bool available);

    const ConfigStore *m_config;
    Inputs m_inputs;
    bool m_built = false;
    QLabel *m_title = nullptr;
    QCheckBox *m_groupBox = nullptr;
    QWidget *m_groupChips = nullptr;
    QLabel *m_groupHint = nullptr;
    QCheckBox *m_specBox = nullptr;
    QWidget *m_specChips = nullptr;
    QLabel *m_specHint = nullptr;
};
