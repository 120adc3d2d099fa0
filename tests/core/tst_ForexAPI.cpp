#include "CoreTestSupport.h"
#include "TSignalRec.h"
#include "WorkedExample.h"
#include "sigeng.h"
#include "uDataFile.h"
#include "uForexAPI.h"

#include <gtest/gtest.h>

#include <QFile>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

namespace {

using TEngine = TProgramFolder::TEngine;

TEST(ForexAPI, AppFilePathJoinsWithExactlyOneSeparator) {
    struct Case {
        const char* Directory;
        const char* Name;
        const char* Path;
    };
    const Case cases[] = {
        {"/opt/talvero/", "EURUSD.kvt", "/opt/talvero/EURUSD.kvt"},
        {"/opt/talvero", "EURUSD.kvt", "/opt/talvero/EURUSD.kvt"},
        {"/opt//talvero///", "a.txt", "/opt/talvero/a.txt"},
        {"//server/share/", "a.txt", "/server/share/a.txt"}, // the collapsing also shortens a leading pair
        {"/", "readme.txt", "/readme.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinAppPath(QString::fromLatin1(c.Directory), QString::fromLatin1(c.Name), u'/'),
                  QString::fromLatin1(c.Path));
    }
    EXPECT_EQ(JoinAppPath(QStringLiteral("C:\\\\Program Files\\TALVERO\\"), QStringLiteral("sigeng.dll"), u'\\'),
              QStringLiteral("C:\\Program Files\\TALVERO\\sigeng.dll"));

    TProgramFolder folder;
    EXPECT_EQ(AppFilePath(QStringLiteral("talvero.htm")), folder.Path() + QStringLiteral("/talvero.htm"));
}

TEST(ForexAPI, CurrencyListIsAppendedInItsFixedOrder) {
    QStringList list{QStringLiteral("kept")};
    EXPECT_TRUE(GetCurrencyList(list));
    ASSERT_EQ(list.size(), 14);
    EXPECT_EQ(list.front(), QStringLiteral("kept"));
    EXPECT_EQ(list[1], QStringLiteral("GBP/CHF"));
    EXPECT_EQ(list[5], QStringLiteral("USD/JPY"));
    EXPECT_EQ(list.back(), QStringLiteral("CHF/JPY"));
}

// The program offers its pairs without asking the engine, so the two lists must never part: the engine's
// names, one per line, are exactly the program's pairs in the program's order.
TEST(ForexAPI, CurrencyListIsTheEnginesPairs) {
    TProgramFolder folder;
    const platform::TDynamicLibrary engine = LoadEngine();
    const auto currNames = engine.Function<TFxCurrNames>("fx_currnames");
    ASSERT_NE(currNames, nullptr);
    std::array<char, 1001> names{};
    EXPECT_NE(currNames(names.data()), 0);

    QStringList pairs;
    GetCurrencyList(pairs);
    ASSERT_EQ(pairs.size(), 13);
    EXPECT_EQ(std::string(names.data()), (pairs.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toStdString());
}

TEST(ForexAPI, DecimalsWithAndWithoutTheEngine) {
    struct Case {
        TEngine Engine;
        const char* Pair;
        int Decimals;
    };
    const Case cases[] =
        {
            {TEngine::Missing, "USD/JPY", 2},     {TEngine::Missing, "GBP/JPY", 2},
            {TEngine::Missing, "EUR/USD", 4},     {TEngine::Missing, "usd/jpy", 4}, // "JPY" is case-sensitive
            {TEngine::NotALibrary, "CHF/JPY", 2}, {TEngine::WithoutExports, "USD/JPY", 0},
            {TEngine::Present, "USD/JPY", 2},     {TEngine::Present, "GBP/CHF", 4},
            {TEngine::Present, "XXX/JPY", 4}, // unknown to the engine: its default, not the JPY fallback
        };
    for (const Case& c : cases) {
        TProgramFolder folder(c.Engine);
        EXPECT_EQ(GetCurrencyDecimals(QString::fromLatin1(c.Pair)), c.Decimals)
            << c.Pair << " engine " << static_cast<int>(c.Engine);
        EXPECT_EQ(EngineExists(), c.Engine != TEngine::Missing);
        EXPECT_TRUE(folder.Errors.isEmpty()) << "the binding never reports";
    }
}

TEST(ForexAPI, ComputeSignalsFallsBackSilently) {
    struct Case {
        TEngine Engine;
        const char* Pair;
        bool Computed;
    };
    const Case cases[] = {
        {TEngine::Present, "GBP/CHF", true},         {TEngine::Present, "XXX/YYY", false},
        {TEngine::Missing, "GBP/CHF", false},        {TEngine::NotALibrary, "GBP/CHF", false},
        {TEngine::WithoutExports, "GBP/CHF", false},
    };
    for (const Case& c : cases) {
        TProgramFolder folder(c.Engine);
        TSignalRec rec = WorkedExampleRecord(c.Pair);
        const TSignalRec before = rec;
        EXPECT_EQ(ComputeSignals(rec), c.Computed) << c.Pair << " engine " << static_cast<int>(c.Engine);
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec) != 0, c.Computed);
        EXPECT_TRUE(folder.Errors.isEmpty());
    }
}

TEST(ForexAPI, OpenAppFileOpensOnlyExistingFiles) {
    // The help documents go to the program's own viewer (a desktop types ".hlp" as Windows Help and opens
    // nothing), everything else to the shell; a missing file goes nowhere.
    const struct {
        const char* Name;
        bool Viewer;
    } cases[] = {{"fxhelp.hlp", true}, {"fxguide.hlp", true}, {"FXGUIDE.HLP", true}, {"readme.txt", false}};
    for (const auto& c : cases) {
        TProgramFolder folder;
        const QString name = QString::fromLatin1(c.Name);
        OpenAppFile(name);
        EXPECT_TRUE(folder.ShellOpened.isEmpty() && folder.DocumentsShown.isEmpty()) << c.Name;
        QFile file(folder.FilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        OpenAppFile(name);
        const QStringList expected{AppFilePath(name)};
        EXPECT_EQ(folder.DocumentsShown, c.Viewer ? expected : QStringList()) << c.Name;
        EXPECT_EQ(folder.ShellOpened, c.Viewer ? QStringList() : expected) << c.Name;
    }
}

// A failure reads with the program's error prefix; a notice (an operation that went through) without it.
TEST(ForexAPI, ReportedFailureIsPrefixedAndNoticeIsNot) {
    TProgramFolder folder;
    ReportFailure(TFailure(QStringLiteral("Stream read error")).Message());
    Report({TReportKind::Notice, QStringLiteral("A copy is kept.")});
    EXPECT_EQ(folder.Errors,
              (QStringList{QStringLiteral("TALVERO error! Stream read error"), QStringLiteral("A copy is kept.")}));
}

} // namespace

// A scope puts its services in use and the ones before come back after it, also for scopes within scopes; a
// scope made by a change keeps what it does not change.
TEST(Services, ScopesNestAndPutBackTheServicesBefore) {
    using namespace std::chrono_literals;
    const QString executableFolder = platform::ProgramDirectory();
    {
        const TServicesScope outer([](TServices& services) {
            services.ProgramDirectory = QStringLiteral("/outer");
            services.TickInterval = 5ms;
        });
        {
            const TServicesScope inner([](TServices& services) {
                services.ProgramDirectory = QStringLiteral("/inner/");
                services.LockTimeout = 0ms;
            });
            EXPECT_EQ(platform::ProgramDirectory(), QStringLiteral("/inner/"));
            EXPECT_EQ(Services().TickInterval, 5ms);
            EXPECT_EQ(DataFileLockTimeout(), 5000ms) << "no wait at all means the usual one";
        }
        EXPECT_EQ(platform::ProgramDirectory(), QStringLiteral("/outer/"));
        EXPECT_EQ(DataFilePath(QStringLiteral("talvero.htm")), QStringLiteral("/outer/talvero.htm"));
    }
    EXPECT_EQ(platform::ProgramDirectory(), executableFolder);
    EXPECT_EQ(Services().TickInterval, 1000ms);
}
