#pragma once

// A pair's data file shared by several writers (the program started twice, sigtool, a synchronised folder):
// the pair's lock, the check whether the file changed since a table last read or wrote it, the copy kept of a
// file that was not read whole, and the watch that tells an open table of changes. Lock and copy lie next to
// the data file, whatever folder that is in.

#include "TFileState.h"
#include "uPlatform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// How long a rewrite waits for another writer's lock before it gives up: Services().LockTimeout, 5 seconds
// where that is zero or negative.
std::chrono::milliseconds DataFileLockTimeout();

// "EURUSD.kvt.lock" next to "EURUSD.kvt".
QString LockFilePath(const QString& dataPath);

// The pair's lock for as long as the object lives: the program and sigtool take it around every rewrite of the
// data file. Throws TFailure when another writer holds it longer than DataFileLockTimeout, or when the lock
// file cannot be made.
class TPairFileLock {
public:
    explicit TPairFileLock(const QString& dataPath);

private:
    platform::TFileLock FLock;
};

// The state of bytes read from or written to a file that had stamp then.
TFileState FileStateOf(const TFileStamp& stamp, QByteArrayView bytes);

// The state of "no file at all".
TFileState NoFileState();

// The file at path as it is now, measured against what a table last saw of it.
struct TFileCheck {
    // Another writer changed the file; Bytes are its content now. A file that went away counts as unchanged:
    // there is nothing to read, and the table's rows are written back.
    bool Changed = false;
    QByteArray Bytes{};
    TFileState State{}; // of the file now; ReadWhole carried over from known while unchanged
};

// Looks at the file's stamp first. Its bytes are read and hashed only when the stamp differs, or when it was
// taken so soon after the file's last change that a change within the same tick of the file times cannot be
// ruled out. Throws TFailure when the file is there but cannot be read.
TFileCheck CheckFile(const QString& path, const TFileState& known);

// Keeps bytes (a data file's content) next to it as path ".bak", or ".bak.1", ".bak.2", ... the first name not
// taken; an earlier copy is never replaced. The copy has reached the disk when this returns its path. Throws
// TFailure "Cannot create file "%s". %s" or "Stream write error".
QString KeepFileCopy(const QString& path, QByteArrayView bytes);

// Watches a data file for changes while it lives: the file and its folder, since a writer that replaces the file
// through a temporary one (as every writer of this program does) leaves a new file at the path, which a watch
// on the old one no longer sees. A burst of changes is told once, SettleTime after the last of them, and only
// when the file's stamp differs from the one told before (or seen at the start): the folder's other files, the
// lock file and the writers' temporary files stay quiet. Needs a running event loop.
class TDataFileWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds SettleTime{150};

    explicit TDataFileWatch(const QString& path, QObject* parent = nullptr);

signals:
    // The file at the path was changed, replaced, created or removed.
    void Changed();

private:
    void Noticed();
    void Settled();
    void WatchFile();

    QString FPath;
    QFileSystemWatcher FWatcher;
    QTimer FSettle;
    TFileStamp FToldStamp;
};
