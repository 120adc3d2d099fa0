/*
 * Implements the platform layer: the program and data folders, engine loading, shell and viewer
 * hand-offs through Services(), the clock, file stamps and the lock between processes.
 * ProgramDirectory prefers the services' folder and otherwise works out the executable's folder
 * once per process. ChooseDataDirectory makes the start-up choice that DataDirectory later reads
 * back from Services().DataDirectory. File stamps and TFileLock each have one Windows and one
 * POSIX body, chosen at compile time: on Windows the lock is an unshared open handle, elsewhere a
 * flock on a lock file that is kept.
 */
#include "uPlatform.h"

#include "uServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// Creates dir with its parents; the failure's text, or empty.
QString CreateDirectory(const QString& dir) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(dir).toStdString()), error);
    // The isDir check also catches a path that exists but is no folder while no error was set; the
    // second text covers that case.
    if (error || !QFileInfo(dir).isDir()) {
        return QStringLiteral("Cannot create the data folder \"%1\". %2")
            .arg(QDir::toNativeSeparators(dir),
                 error ? QString::fromLocal8Bit(error.message().c_str()) : QStringLiteral("It is no folder."));
    }
    return {};
}

QString ExecutablePath() {
    // Without the application object, applicationFilePath cannot be asked, so the system is asked
    // directly.
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath();
    }
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return QString::fromWCharArray(buffer, static_cast<int>(length));
#else
    // /proc/self/exe is the system's link to the running executable; symLinkTarget resolves it to
    // the real path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

QString WithTrailingSeparator(QString dir) {
    // Converted before the ending is checked, so "C:/data" becomes "C:\data\" on Windows rather
    // than "C:/data\".
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(PathSeparator)) {
        dir += PathSeparator;
    }
    return dir;
}

} // namespace

QString ProgramDirectory() {
    // Not cached: a folder the services give takes effect on the very next call.
    if (const QString& given = Services().ProgramDirectory; !given.isEmpty()) {
        return WithTrailingSeparator(given);
    }
    static const QString dir = WithTrailingSeparator(QFileInfo(ExecutablePath()).absolutePath());
    return dir;
}

bool DirectoryWritable(const QString& dir) {
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isWritable()) {
        return false;
    }
    // QTemporaryFile fills in the XXXXXX, so concurrent probes do not collide.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".talvero-probe-XXXXXX")));
    return probe.open(); // removed again when probe goes
}

QString DataDirectory() {
    const QString& chosen = Services().DataDirectory;
    // Empty means ChooseDataDirectory found the program's folder writable.
    if (chosen.isEmpty()) {
        return ProgramDirectory();
    }
    if (!QFileInfo(chosen).isDir()) {
        CreateDirectory(chosen); // a failure shows when the file in it cannot be created
    }
    return WithTrailingSeparator(chosen);
}

TDataDirectoryChoice ChooseDataDirectory(const TWritableProbe& writable) {
    // A writable program folder gives an empty Directory and no Failure, so DataDirectory falls
    // back to ProgramDirectory.
    if (writable(ProgramDirectory())) {
        return {};
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // writableLocation answers empty when the platform has no such location.
    if (dir.isEmpty()) {
        return {.Failure =
                    QStringLiteral("The program's folder \"%1\" is read-only and there is no data folder for the user.")
                        .arg(QDir::toNativeSeparators(ProgramDirectory()))};
    }
    // Directory is filled even when creating it failed, so both fields can be set together.
    return {.Directory = WithTrailingSeparator(dir), .Failure = CreateDirectory(dir)};
}

TDynamicLibrary::TDynamicLibrary(const QString& path) {
#if defined(_WIN32)
    FHandle = reinterpret_cast<void*>(LoadLibraryW(reinterpret_cast<LPCWSTR>(path.utf16())));
#else
    // Bound at once: resolving a handful of symbols while loading costs less than sending the first call of
    // each through the lazy resolver, and the engine is loaded for every single call.
    FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
#endif
}

TDynamicLibrary::~TDynamicLibrary() {
    Unload();
}

// The exchange leaves other empty, so only one object ever unloads a given handle.
TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept {
    // Without this check a self-move would unload the handle and then take the null it had just
    // set.
    if (this != &other) {
        Unload();
        FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (FHandle == nullptr) {
        return nullptr;
    }
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), name));
#else
    return dlsym(FHandle, name);
#endif
}

void TDynamicLibrary::Unload() {
    // Default-constructed and moved-from objects hold no handle.
    if (FHandle == nullptr) {
        return;
    }
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(FHandle));
#else
    dlclose(FHandle);
#endif
    // Cleared so a later destructor or move-assignment does not free the same library twice.
    FHandle = nullptr;
}

void ShellOpen(const QString& target) {
    // Without a handler in the services the call does nothing.
    if (Services().ShellOpen) {
        Services().ShellOpen(target);
    }
}

void ShowDocument(const QString& path) {
    if (Services().ShowDocument) {
        Services().ShowDocument(path);
    }
}

QDateTime LocalNow() {
    return Services().Now ? Services().Now() : QDateTime::currentDateTime();
}

// The system clock shares its 1970 epoch with file times, so the two can be compared directly.
qint64 WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

#if defined(_WIN32)

namespace {
TFileStamp StampOf(const QFileInfo& info) {
    if (!info.isFile()) {
        return {};
    }
    // Windows times come in milliseconds and are scaled to nanoseconds; Device and Inode are not
    // filled here.
    return {.IsFile = true,
            .Size = info.size(),
            .ModifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000,
            .ChangedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000};
}
} // namespace

TFileStamp FileStamp(const QString& path) {
    return StampOf(QFileInfo(path));
}

TFileStamp FileStamp(const QFileDevice& file) {
    return StampOf(QFileInfo(file.fileName()));
}

TFileLock::TResult TFileLock::Lock(const QString& path, std::chrono::milliseconds timeout, QString& error) {
    // Opened without sharing, the file is its own lock; the system closes it when its holder ends.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Share mode 0 makes every other opening fail with a sharing violation while this handle
        // is open; OPEN_ALWAYS creates a missing file.
        HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            FHandle = static_cast<int>(reinterpret_cast<qintptr>(handle));
            return TResult::Locked;
        }
        // Only a sharing violation means another holder; any other error fails at once without
        // waiting.
        if (GetLastError() != ERROR_SHARING_VIOLATION) {
            error = qt_error_string(static_cast<int>(GetLastError()));
            return TResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return TResult::Busy;
        }
        // Polls every 20 ms, so a 1000 ms timeout gives about 50 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TFileLock::Unlock() {
    if (FHandle >= 0) {
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<qintptr>(FHandle)));
        FHandle = -1;
    }
}

#else

namespace {

TFileStamp StampOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return {};
    }
    // Seconds and nanoseconds are joined: 5 s and 7 ns give 5000000007.
    return {.IsFile = true,
            .Size = static_cast<qint64>(info.st_size),
            .ModifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            .ChangedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
            .Device = static_cast<quint64>(info.st_dev),
            .Inode = static_cast<quint64>(info.st_ino)};
}

} // namespace

TFileStamp FileStamp(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? StampOf(info) : TFileStamp{};
}

TFileStamp FileStamp(const QFileDevice& file) {
    struct stat info {};
    // handle() is negative for a file that is not open, which gives an empty stamp.
    return file.handle() >= 0 && ::fstat(file.handle(), &info) == 0 ? StampOf(info) : TFileStamp{};
}

TFileLock::TResult TFileLock::Lock(const QString& path, std::chrono::milliseconds timeout, QString& error) {
    // Drops any earlier lock held by this object first, so its descriptor is not leaked.
    Unlock();
    const QByteArray name = QFile::encodeName(path);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // O_CLOEXEC keeps started child processes from inheriting the descriptor and with it the
        // lock.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return TResult::Failed;
        }
        // flock locks belong to the open file description, so two openings in one process also
        // exclude each other; LOCK_NB leaves the waiting to this loop.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The lock file may have been removed by hand while this one waited for it: a lock on a file no
            // longer at path is no lock, so the file there now is locked instead.
            struct stat held {};
            struct stat there {};
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &there) == 0 && held.st_dev == there.st_dev &&
                held.st_ino == there.st_ino) {
                FHandle = fd;
                return TResult::Locked;
            }
            ::close(fd);
            // Tries again at once on the file now at path, without checking the deadline.
            continue;
        }
        // Saved before close, which may overwrite errno.
        const int lockError = errno;
        ::close(fd);
        // EWOULDBLOCK means another holder has it; an interrupted call is simply retried.
        if (lockError != EWOULDBLOCK && lockError != EINTR) {
            error = QString::fromLocal8Bit(std::strerror(lockError));
            return TResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return TResult::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TFileLock::Unlock() {
    if (FHandle < 0) {
        return;
    }
    // The file stays, unlocked: making and removing it around every rewrite would add to the file system's
    // journal work on each of them.
    ::close(FHandle);
    // -1 marks the object as unlocked, so the destructor does not close the descriptor again.
    FHandle = -1;
}

#endif

} // namespace platform
