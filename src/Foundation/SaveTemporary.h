#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <sys/types.h>

// The file an atomic save writes before it puts it in place of the real one.
//
// Unnamed (O_TMPFILE) where the file system has such files, so that a save
// killed while writing leaves nothing. Elsewhere (a USB stick, an SD card, a
// network share), and for the moment of the rename in any case, it is named
// ".<file name>.kadrel-save-XXXXXXXX" beside the file (eight letters or digits
// chosen at random): a hidden name of a form only this writer makes. A
// temporary that another program fills by its name (ffmpeg writing an export)
// always has a name, and ends in the file's own extension as well
// (".clip.mp4.kadrel-save-XXXXXXXX.mp4"), by which that program picks the
// file's format.
//
// From the moment it has a name until it is renamed or removed, the writer
// holds an advisory lock (flock) on it. Whoever can take that lock knows no
// writer is at work on the file: a sweep of leftovers skips every temporary
// whose lock it cannot take.
class SaveTemporary
{
public:
    enum class Form {
        // Written through handle(): unnamed where the file system allows.
        unnamedWherePossible,
        // Written by another program through path(): named from the start,
        // with the file's extension.
        namedWithExtension,
    };

    // Opens a temporary for replacing `target`; a symbolic link is followed to
    // the file it names, which is replaced in its place. `mode` gives the
    // permissions from the first byte; unset keeps those of an existing file
    // and gives a new one the usual ones.
    SaveTemporary(const QString &target, std::optional<mode_t> mode, Form form = Form::unnamedWherePossible);
    // Removes the temporary unless it was committed.
    ~SaveTemporary();
    SaveTemporary(const SaveTemporary &) = delete;
    SaveTemporary &operator=(const SaveTemporary &) = delete;

    // 0 once the temporary is open, else the errno of the failure.
    int error() const { return m_error; }
    // Where to write the content; the caller flushes it to disk before commit().
    int handle() const { return m_handle; }
    // The temporary's name while it has one (always, in the named form).
    const QString &path() const { return m_path; }

    // Puts the temporary in place of the file: 0, or an errno (the file is then
    // as it was).
    int commit();

    // The file a save of `target` replaces: symbolic links followed, as far as
    // they lead (a dangling one to the file it would name).
    static QString replacedFile(const QString &target);
    // Whether `entryName` has the form of a temporary of the file `fileName`
    // (either form).
    static bool isNameOf(QStringView entryName, const QString &fileName);
    // What removeIfAbandoned found.
    enum class Leftover {
        removed, // left behind, and now gone
        held,    // a writer is at work on it
        notOurs, // not a leftover of a save: not a regular file of this user with one name, or gone
        stuck,   // left behind, but it cannot be removed (a disk turned read-only): still there
    };
    // Removes the temporary at `path` if it was left behind: a regular file of
    // this user, with no other name, whose lock no writer holds.
    static Leftover removeIfAbandoned(const QString &path);
    // The same, and only while the file at `path` is the one of `device` and
    // `inode` (the file a writer made there and recorded): another file under
    // that name is notOurs.
    static Leftover removeIfAbandoned(const QString &path, dev_t device, ino_t inode);

private:
    static Leftover removeAbandoned(const QString &path, std::optional<std::pair<dev_t, ino_t>> made);
    void openUnnamed(const QString &folder, mode_t createMode);
    void openNamed(mode_t createMode);
    int applyMode(std::optional<mode_t> mode, bool targetExists, mode_t existingMode);

    QString m_target;      // the file replaced, links followed
    QString m_prefix;      // folder and the fixed part of the temporary's name
    QString m_suffix;      // what follows the random part (the extension, in the named form)
    QString m_path;        // the temporary's name while it has one
    int m_handle = -1;
    int m_error = 0;
    bool m_unnamed = false;
    bool m_committed = false;
};
