#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Planning/UserPresetDocument.h"
#include "Planning/UserPresetTransferError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// The preset exchange file: user presets to and from the document of schema
// version 2, the validation of imported presets against the export engine's
// limits, and free names for imported presets. Stateless; reading never
// changes stored state (merging is UserPresetStore::importPresets).
namespace UserPresetTransfer {

// The document's bytes: pretty-printed, keys sorted, "/" not escaped. Throws
// only the encoder's JsonWriteError (a non-finite number), unchanged.
QByteArray encode(const QList<UserExportPreset> &presets, const QDateTime &exportedAt);

// Writes the document stamped now, atomically. Throws the encoder's error
// unchanged, or UserPresetTransferError::writeFailed; a failure leaves any
// existing file as it was.
void write(const QList<UserExportPreset> &presets, const QString &path);

// The presets of a file's bytes, in file order. Throws UserPresetTransferError:
// unsupportedSchema, invalidJSON, empty or invalidPreset (then nothing is returned).
QList<UserExportPreset> decode(const QByteArray &bytes);

// The entry lists hardware engines only for a preset that encodes with them,
// as reading takes the list for the hardware switch: a software preset comes
// back software.
UserPresetEntry makeEntry(const UserExportPreset &preset);
// Never fails; an id that is blank after trimming gets a fresh "kadrel.user." id.
UserExportPreset make(const UserPresetEntry &entry);

// `base` when free, else its stem (one trailing " (n)" removed) followed by
// " (2)", " (3)" … whichever is first free. Exact, case-sensitive comparison.
QString uniqueName(const QString &base, const QSet<QString> &existing);

// "kadrel.user." followed by a new UUID in upper case.
QString makeUserPresetId();

} // namespace UserPresetTransfer
