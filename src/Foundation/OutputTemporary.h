#pragma once

#include "Foundation/SaveTemporary.h"

#include <QString>

#include <memory>

// Where another program (ffmpeg) writes an output before it is whole: a hidden
// temporary beside the output, of SaveTemporary's named form, which keeps the
// output's extension (".clip.mp4.kadrel-save-XXXXXXXX.mp4"). Nothing appears
// under the output's own name until commit() renames the finished temporary
// there, so a run stopped at any point (a failure, a cancellation, a crash, a
// kill, a power cut) never leaves a file that looks finished and is not.
//
// While it exists the temporary is in OutputsInProgress (its exact path and
// the file made there), so that one left by a run that was killed is removed
// at the next start; and it is locked, so that no sweep removes it while it is
// written. A temporary that was not committed is removed when this goes.
class OutputTemporary
{
public:
    // Creates the temporary for the output `target`. An existing `target`
    // stays as it is until commit(); its permissions are those the output gets.
    explicit OutputTemporary(const QString &target);
    ~OutputTemporary();
    OutputTemporary(const OutputTemporary &) = delete;
    OutputTemporary &operator=(const OutputTemporary &) = delete;

    // 0 once the temporary exists, else the errno of the failure.
    int error() const { return m_temporary->error(); }
    // The absolute path the writer writes to, for as long as it is not committed.
    const QString &path() const { return m_temporary->path(); }
    // Empties the temporary (a run before may have left part of an output in
    // it), so that the next writer may open it without truncating it: 0, or
    // an errno.
    int empty();
    // Renames the temporary to the output's name, replacing a file there: 0,
    // or an errno (the temporary is then removed with this).
    int commit();

private:
    std::unique_ptr<SaveTemporary> m_temporary;
    // The temporary's path as recorded; empty when nothing was recorded.
    QString m_recorded;
};
