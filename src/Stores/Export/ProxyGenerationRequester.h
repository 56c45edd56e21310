#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

// What the header's proxy control needs of the export workflow: whether an
// export (or a proxy run) is going, and a way to ask for the open video's
// proxy. The export store serves it; until then the control offers no
// generate button.
class ProxyGenerationRequester
{
public:
    virtual ~ProxyGenerationRequester() = default;

    virtual bool isExporting() const = 0;
    // Starts making a proxy of the open video; the workflow reports a missing
    // video or refuses while an export runs.
    virtual void generateProxy() = 0;
    // Runs `onChange` in `context` whenever isExporting changes.
    virtual QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) = 0;
};
