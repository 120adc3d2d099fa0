// Where the program writes its data files and its report: next to itself when it may write there, else in the
// user's data folder, chosen once at start; a data folder that cannot be made is reported and loses nothing.

#include "CoreTestSupport.h"
#include "TSignalRec.h"
#include "WorkedExample.h"
#include "uDM.h"
#include "uForexAPI.h"
#include "uPlatform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

namespace {

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The names the windowed program gives itself, which make up the data folder's path.
        QCoreApplication::setOrganizationName(QStringLiteral("TALVERO"));
        QCoreApplication::setApplicationName(QStringLiteral("sigdesk"));
        FSavedDataHome = qgetenv("XDG_DATA_HOME");
        SetDataHome(Home.filePath(QStringLiteral("data")));
    }
    void TearDown() override {
        FChosen.reset();
        qputenv("XDG_DATA_HOME", FSavedDataHome);
    }

    // Chooses the data folder as the program's start does: into the services in use from then on, a folder that
    // cannot be made reported.
    void Choose(const platform::TWritableProbe& writable) {
        TServices services = Services();
        const QString failure = ChooseDataFolder(services, writable);
        FChosen.emplace(std::move(services));
        if (!failure.isEmpty()) {
            ReportFailure(failure);
        }
    }

    static void SetDataHome(const QString& path) { qputenv("XDG_DATA_HOME", QFile::encodeName(path)); }
    QString UserFolder() const { return Home.filePath(QStringLiteral("data/TALVERO/sigdesk")); }

    // Stores the worked example for GBP/CHF as the browse window does; the table stays for a look at its rows.
    bool StoreExample() {
        Table = Dm.OpenCurrencyTable(QStringLiteral("GBP/CHF"));
        TSignalRec rec = WorkedExampleRecord();
        rec.Date = 37472;
        WriteShortText(rec.Time, "1200");
        return Dm.StoreRecord(*Table, rec);
    }

    TProgramFolder Program;
    QTemporaryDir Home;
    Tdm Dm;
    TMemTable* Table = nullptr;

private:
    QByteArray FSavedDataHome;
    std::optional<TServicesScope> FChosen;
};

TEST_F(DataFolder, WritableProgramFolderKeepsEverythingNextToTheProgramAndReadOnlyOneUsesTheUserFolder) {
    const struct {
        bool Writable;
        bool NextToProgram;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Writable ? "writable" : "read-only");
        QStringList probed;
        Choose([&](const QString& dir) {
            probed << dir;
            return c.Writable;
        });
        const QString expected = c.NextToProgram ? Program.Path() : UserFolder();
        EXPECT_EQ(probed, QStringList{platform::ProgramDirectory()});
        EXPECT_EQ(QFileInfo(DataFilePath(QStringLiteral("talvero.htm"))).absolutePath(), expected);
        EXPECT_EQ(QFileInfo(DataFilePath(QStringLiteral("talvero.bmp"))).absolutePath(), expected);
        // The files the program only reads stay next to it either way.
        EXPECT_EQ(QFileInfo(AppFilePath(QStringLiteral("fxguide.hlp"))).absolutePath(), Program.Path());

        ASSERT_TRUE(StoreExample());
        EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/GBPCHF.kvt")));
        EXPECT_EQ(QFileInfo::exists(Program.FilePath(QStringLiteral("GBPCHF.kvt"))), c.NextToProgram);
        EXPECT_EQ(QFileInfo::exists(UserFolder()), !c.NextToProgram) << "the user's folder is made only when used";
        EXPECT_EQ(probed.size(), 1) << "the choice is made once";
        EXPECT_TRUE(Program.Errors.isEmpty()) << Program.Errors.join(u'\n').toStdString();
        QFile::remove(expected + QStringLiteral("/GBPCHF.kvt"));
    }
}

TEST_F(DataFolder, UserFolderIsCreatedAgainWhenItGoesMissing) {
    Choose([](const QString&) { return false; });
    ASSERT_TRUE(QFileInfo(UserFolder()).isDir());
    ASSERT_TRUE(QDir(Home.filePath(QStringLiteral("data"))).removeRecursively());
    ASSERT_TRUE(StoreExample());
    EXPECT_TRUE(QFileInfo::exists(UserFolder() + QStringLiteral("/GBPCHF.kvt")));
}

TEST_F(DataFolder, FolderThatCannotBeMadeIsReportedAndLosesNothing) {
    // A file where a parent of the data folder should be: no user, the superuser included, can make it.
    const QString blocker = Home.filePath(QStringLiteral("data"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file, not a folder\n");
    file.close();

    Choose([](const QString&) { return false; });
    ASSERT_EQ(Program.Errors.size(), 1);
    EXPECT_TRUE(Program.Errors[0].startsWith(QStringLiteral("TALVERO error! Cannot create the data folder \"%1\". ")
                                                 .arg(QDir::toNativeSeparators(UserFolder()))))
        << Program.Errors[0].toStdString();

    // A store then fails with its own message, naming the pair's file, before it changes anything (the pair's
    // lock cannot be taken in a folder that is not there); nothing lands next to the program instead, and the
    // file in the way is left as it was.
    EXPECT_FALSE(StoreExample());
    ASSERT_EQ(Program.Errors.size(), 2);
    EXPECT_TRUE(Program.Errors[1].contains(QStringLiteral("GBPCHF.kvt"))) << Program.Errors[1].toStdString();
    EXPECT_EQ(Table->RecordCount(), 0);
    EXPECT_EQ(QDir(Program.Path()).entryList(QDir::Files),
              QStringList{QString::fromLatin1(platform::EngineLibraryName)});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a file, not a folder\n"));
}

TEST(DirectoryWritable, AnswersForRealFoldersAndLeavesNoProbeBehind) {
    QTemporaryDir dir;
    EXPECT_TRUE(platform::DirectoryWritable(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(platform::DirectoryWritable(dir.filePath(QStringLiteral("missing"))));
    if (geteuid() != 0) { // the superuser may write in any folder; the installed program's test covers it
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(platform::DirectoryWritable(dir.path()));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
