#pragma once

// The program's one layer over the platform: where the program lives and where it writes, loading the engine
// library, the shell's "open" action, the document viewer and the local clock. Windows and the core call these, never
// the platform directly; what tests replace comes from the services (uServices).

#include "TFileState.h"

#include <QDateTime>
#include <QFileDevice>
#include <QString>

#include <chrono>
#include <functional>

namespace platform {

// File name of the engine library as the platform names shared libraries.
#if defined(_WIN32)
inline constexpr char EngineLibraryName[] = "sigeng.dll";
#elif defined(__APPLE__)
inline constexpr char EngineLibraryName[] = "libsigeng.dylib";
#else
inline constexpr char EngineLibraryName[] = "libsigeng.so";
#endif

// The platform's path separator (the backslash where the platform has one).
#if defined(_WIN32)
inline constexpr QChar PathSeparator = u'\\';
#else
inline constexpr QChar PathSeparator = u'/';
#endif

// The program's folder (Services().ProgramDirectory, else the executable's), with its trailing separator.
QString ProgramDirectory();

// Whether the program can create files in dir: the permission check, then a probe file created and removed,
// since permissions alone do not tell for every file system.
bool DirectoryWritable(const QString& dir);

// Where the program keeps the files it writes (the pairs' data files and the report), with its trailing
// separator: Services().DataDirectory as ChooseDataDirectory chose it, else the program's directory. The user's
// folder is created again when it has gone missing.
QString DataDirectory();

// The choice behind DataDirectory, made once at start: Directory empty (the program's directory) when
// writable() says the program can write there, else QStandardPaths' AppDataLocation, created when missing.
// Failure is the failure's text when that folder is needed and cannot be created (Directory still names it).
struct TDataDirectoryChoice {
    QString Directory{};
    QString Failure{};
};
using TWritableProbe = std::function<bool(const QString& dir)>;
TDataDirectoryChoice ChooseDataDirectory(const TWritableProbe& writable = DirectoryWritable);

// A shared library loaded by full path for as long as the object lives.
class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    explicit TDynamicLibrary(const QString& path);
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    bool IsLoaded() const { return FHandle != nullptr; }
    // Address of an export, or null.
    void* Symbol(const char* name) const;

    template <typename TFunction> TFunction Function(const char* name) const {
        return reinterpret_cast<TFunction>(Symbol(name));
    }

private:
    void Unload();
    void* FHandle = nullptr;
};

// The shell's "open" action on a local file path or a URL (http:, mailto:), through Services().ShellOpen.
void ShellOpen(const QString& target);

// Shows a plain-text document of the program (its help files) in the program's own viewer, through
// Services().ShowDocument.
void ShowDocument(const QString& path);

// The local date and time (Services().Now).
QDateTime LocalNow();

// The wall clock in nanoseconds since 1970, the clock file times are taken from.
qint64 WallClockNs();

// What the file system tells of the file at path, or of an open file; IsFile false when there is no regular
// file (nothing, or a folder).
TFileStamp FileStamp(const QString& path);
TFileStamp FileStamp(const QFileDevice& file);

// An exclusive lock on a lock file, between processes and between two openings in one process. The lock is the
// system's lock on the open file, not the file itself: the file stays when the lock goes, and the system drops the
// lock when its holder ends in whatever way, so a killed holder leaves nothing that locks.
class TFileLock {
public:
    enum class TResult { Locked, Busy, Failed };

    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Locks the file at path, made when missing, trying until timeout has passed. Busy: another holder kept it
    // all that time; Failed: the file cannot be made or locked, and error is the system's reason.
    TResult Lock(const QString& path, std::chrono::milliseconds timeout, QString& error);
    // Drops the lock; nothing when not locked.
    void Unlock();

private:
    int FHandle = -1;
};

} // namespace platform
