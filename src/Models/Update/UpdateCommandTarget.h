#pragma once

// What the menu commands need of the update store.
class UpdateCommandTarget
{
public:
    virtual ~UpdateCommandTarget() = default;

    // A check is running.
    virtual bool isChecking() const = 0;
    // Starts a check the user asked for (ignored while one runs).
    virtual void checkManually() = 0;
    // Whether the build names any update feed; without one no check can run.
    virtual bool isConfigured() const { return true; }
};
