#pragma once

#include "Foundation/JsonFileWriter.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Writes whole files on one background thread, one at a time and in the order
// asked, so a change made on the interface thread costs it only a copy of the
// data: encoding and the atomic replace with its flush to disk happen on the
// worker (JsonFileWriter::writeBytes: same permissions, same atomicity).
//
// The latest state wins: a write still waiting for its turn is dropped when a
// newer one for the same path is asked, and the newer one goes to the back of
// the line. flush() waits until every write asked so far has ended; the
// settings stores call it when the application quits and when they go away.
//
// Every method may be called from any thread; the stores call them from the
// interface thread.
class SerialFileWriter
{
public:
    // The bytes to write, made on the worker. Throws JsonWriteError (for
    // example the encoder's refusal of a NaN), which fails the write.
    using Producer = std::function<QByteArray()>;
    // The end of a write: none when the file was replaced, else why not.
    using Completion = std::function<void(const std::optional<QString> &error)>;

    SerialFileWriter();
    // Waits for the writes still queued.
    ~SerialFileWriter();
    SerialFileWriter(const SerialFileWriter &) = delete;
    SerialFileWriter &operator=(const SerialFileWriter &) = delete;

    // Queues a write of `path`. `done` runs on the thread of `receiver` once the
    // file is written or the write failed, unless `receiver` is gone by then; a
    // write dropped for a newer one of the same path reports the newer one's
    // end. Whoever passes a receiver calls flush() before that object is
    // destroyed (or outlives this writer).
    void write(const QString &path, Producer produce, const JsonFileWriter::Options &options = {},
               QObject *receiver = nullptr, Completion done = {});

    // Blocks until every write asked so far has ended. The completions of those
    // writes are queued to their receivers, not run here.
    void flush();

    // True while no write is queued or running.
    bool isIdle() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
