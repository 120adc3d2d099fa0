#include "uDataFile.h"

#include "TBinaryStreamFormat.h"
#include "TFailure.h"
#include "uSaveFile.h"
#include "uServices.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds DefaultLockTimeout{5000};

// The coarsest file times in use: FAT keeps two seconds. A stamp taken within this time of the file's last
// change does not prove that the file stayed as it was, since a change in the same tick leaves the times as
// they were.
constexpr qint64 CoarseFileTimeNs = 2'000'000'000;

// Any fixed seed: hashes are only compared within one process. A nonzero seed lets Qt use its fastest hash.
constexpr std::size_t HashSeed = 0x5ad1c0de;

quint64 HashOf(QByteArrayView bytes) {
    return static_cast<quint64>(qHash(bytes, HashSeed));
}

bool MayHaveChangedUnseen(const TFileState& state) {
    return state.SeenAtNs - std::max(state.Stamp.ModifiedNs, state.Stamp.ChangedNs) < CoarseFileTimeNs;
}

} // namespace

std::chrono::milliseconds DataFileLockTimeout() {
    const std::chrono::milliseconds timeout = Services().LockTimeout;
    return timeout > std::chrono::milliseconds::zero() ? timeout : DefaultLockTimeout;
}

QString LockFilePath(const QString& dataPath) {
    return dataPath + QStringLiteral(".lock");
}

TPairFileLock::TPairFileLock(const QString& dataPath) {
    const QString path = LockFilePath(dataPath);
    QString error;
    switch (FLock.Lock(path, DataFileLockTimeout(), error)) {
    case platform::TFileLock::TResult::Locked:
        return;
    case platform::TFileLock::TResult::Busy:
        throw TFailure(QStringLiteral("The data file \"%1\" is being written by another program (lock file \"%2\"). "
                                      "Nothing was changed; please try again in a moment.")
                           .arg(MessagePath(dataPath), MessagePath(path)));
    case platform::TFileLock::TResult::Failed:
        break;
    }
    throw TFailure(QStringLiteral("Cannot create file \"%1\". %2").arg(MessagePath(path), error));
}

TFileState FileStateOf(const TFileStamp& stamp, QByteArrayView bytes) {
    return {.Known = true, .Stamp = stamp, .Hash = HashOf(bytes), .SeenAtNs = platform::WallClockNs()};
}

TFileState NoFileState() {
    return {.Known = true, .SeenAtNs = platform::WallClockNs()};
}

TFileCheck CheckFile(const QString& path, const TFileState& known) {
    const TFileStamp stamp = platform::FileStamp(path);
    if (!stamp.IsFile) {
        return {.State = NoFileState()};
    }
    if (known.Known && stamp == known.Stamp && !MayHaveChangedUnseen(known)) {
        return {.State = known};
    }
    QFile file(path);
    QByteArray bytes = TBinaryStreamFormat::ReadWholeFile(file);
    TFileState state = FileStateOf(platform::FileStamp(file), bytes);
    if (known.Known && known.Stamp.IsFile && known.Stamp.Size == state.Stamp.Size && known.Hash == state.Hash) {
        state.ReadWhole = known.ReadWhole; // the same bytes under a new stamp (touched, or written again alike)
        return {.State = state};
    }
    return {.Changed = true, .Bytes = std::move(bytes), .State = state};
}

QString KeepFileCopy(const QString& path, QByteArrayView bytes) {
    // Written in full and flushed under a name of its own first, then renamed to the first free copy name; a
    // rename never replaces an existing file.
    const QString part = path + QStringLiteral(".bak.part");
    {
        QSaveFile file(part);
        OpenReplacement(file);
        if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
            throw TFailure(QStringLiteral("Stream write error"));
        }
        CommitReplacement(file);
    }
    for (int number = 0; number < 10000; ++number) {
        const QString copy =
            path + QStringLiteral(".bak") + (number > 0 ? QStringLiteral(".%1").arg(number) : QString());
        if (QFile::exists(copy)) {
            continue;
        }
        QFile written(part);
        if (written.rename(copy)) {
            return copy;
        }
        if (!QFile::exists(copy)) {
            QFile::remove(part);
            throw TFailure(
                QStringLiteral("Cannot create file \"%1\". %2").arg(MessagePath(copy), written.errorString()));
        }
    }
    QFile::remove(part);
    throw TFailure(QStringLiteral("Cannot create file \"%1\". %2")
                       .arg(MessagePath(path + QStringLiteral(".bak")), QStringLiteral("Too many copies")));
}

TDataFileWatch::TDataFileWatch(const QString& path, QObject* parent)
    : QObject(parent), FPath(path), FToldStamp(platform::FileStamp(path)) {
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleTime);
    connect(&FSettle, &QTimer::timeout, this, &TDataFileWatch::Settled);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TDataFileWatch::Noticed);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TDataFileWatch::Noticed);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) {
        FWatcher.addPath(folder);
    }
    WatchFile();
}

void TDataFileWatch::WatchFile() {
    // A replaced file drops out of the watch; the new one at the path is watched again.
    if (!FWatcher.files().contains(FPath) && QFileInfo(FPath).isFile()) {
        FWatcher.addPath(FPath);
    }
}

void TDataFileWatch::Noticed() {
    WatchFile();
    FSettle.start(); // restarted by every change of the burst
}

void TDataFileWatch::Settled() {
    WatchFile();
    const TFileStamp stamp = platform::FileStamp(FPath);
    if (stamp == FToldStamp) {
        return;
    }
    FToldStamp = stamp;
    emit Changed();
}
