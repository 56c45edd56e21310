#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// What the about page and the menu's update item read of the update checks,
// and their one action: whether a check runs, whether the last one failed,
// when the last one ended, and a check the user asks for. The update store is
// one; without one the page shows no update section and the item is disabled.
// Interface thread only.
class UpdateStatus : public QObject
{
    Q_OBJECT

public:
    explicit UpdateStatus(QObject *parent = nullptr);
    ~UpdateStatus() override;

    // A check runs, whoever started it (the schedule, the menu, the page).
    virtual bool isChecking() const = 0;
    // The last check ended in failure.
    virtual bool hasFailed() const = 0;
    // When the last check ended; none before the first.
    virtual std::optional<QDateTime> lastCheckedAt() const = 0;
    // Starts a check the user asked for; ignored while one runs.
    virtual void checkManually() = 0;
    // Whether the build names any update feed; without one no check can run.
    virtual bool isConfigured() const { return true; }
    // Why updates cannot be checked: the build names no feed, or the last
    // check failed. It is the text the menu item and the check's toast give,
    // so every place tells the one state in the same words. Empty otherwise.
    virtual QString problemText() const;

Q_SIGNALS:
    // Any of the readings changed.
    void changed();
};
