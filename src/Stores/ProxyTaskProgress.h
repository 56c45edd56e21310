#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

// A proxy run as the background task indicator sees it: whether one is going,
// whether its progress window was sent to the background, how far it is, and
// a way to bring the window back. Served by the export workflow.
class ProxyTaskProgress
{
public:
    virtual ~ProxyTaskProgress() = default;

    virtual bool isGeneratingProxy() const = 0;
    virtual bool isProgressWindowHidden() const = 0;
    // 0 … 100; may be any double while a run starts, so readers guard it.
    virtual double overallPercent() const = 0;
    virtual void showProgressWindow() = 0;
    // Runs `onChange` in `context` whenever one of the values above changes.
    virtual QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) = 0;
};
