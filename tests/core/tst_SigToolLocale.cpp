// The built sigtool under a comma locale writes and reads exactly what it does under C: its application object
// sets the C library's locale from the environment, and none of its number texts may follow it.

#include "TestFiles.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

// One finished run: its exit code and the raw bytes of both streams, which the tests compare byte
// for byte between the C and the comma locale.
struct TRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Every inherited LC_ variable is removed, and LANG and LC_ALL are both set to the given locale,
// so nothing from the caller's environment can mix a second locale into one category. LOCPATH
// points the C library at the test's own locale folder, which is where the comma locale is looked
// up.
TRun RunUnder(const QString& program, const QStringList& args, const char* locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QStringLiteral("LC_"))) {
            environment.remove(name);
        }
    }
    environment.insert(QStringLiteral("LOCPATH"), QString::fromUtf8(TestLocaleDir));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // EXPECT rather than ASSERT: a run that does not finish within 60 seconds fails the test, but
    // what it wrote so far is still returned and compared.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString DataPath(const char* name) {
    return QString::fromUtf8(TestDataDir) + QStringLiteral("/track/") + QString::fromLatin1(name);
}

// Its numeric category writes a decimal comma, and the first test proves that before any
// comparison relies on it.
constexpr char CommaLocale[] = "de_DE.UTF-8";

// Without this check a missing locale would leave both runs in the C locale, and every comparison
// below would pass for nothing. printf writes 2,0 for %.1f of 2 only when the comma locale took
// effect.
TEST(SigToolLocale, TheTestLocaleReallyWritesDecimalCommas) {
    ASSERT_TRUE(QFile::exists(QString::fromUtf8(TestLocaleDir) + QStringLiteral("/de_DE.UTF-8/LC_NUMERIC")));
    EXPECT_EQ(
        RunUnder(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%.1f"), QStringLiteral("2")}, CommaLocale).Out,
        "2,0");
}

TEST(SigToolLocale, EveryCommandWritesTheSameUnderACommaLocale) {
    const QString sigtool = QStringLiteral(SIGTOOL_PATH);
    const QString history = DataPath("EURUSD.kvt");
    const QString candles = DataPath("EURUSD-H1.csv");
    // The second compute line gives a comma input. Whatever the tool makes of it, it must make the
    // same under both locales, exit status and messages included.
    const QStringList commands[] = {
        {QStringLiteral("compute"), QStringLiteral("GBP/CHF"), QStringLiteral("2.3"), QStringLiteral("2.312"),
         QStringLiteral("2.297"), QStringLiteral("2.295"), QStringLiteral("2.305"), QStringLiteral("2.29")},
        {QStringLiteral("compute"), QStringLiteral("GBP/CHF"), QStringLiteral("2,3"), QStringLiteral("2.312"),
         QStringLiteral("2.297"), QStringLiteral("2.295"), QStringLiteral("2.305"), QStringLiteral("2.29")},
        {QStringLiteral("export"), history},
        {QStringLiteral("dump"), history},
        {QStringLiteral("track"), history, QStringLiteral("--candles"), candles},
        {QStringLiteral("track"), history, QStringLiteral("--candles"), candles, QStringLiteral("--json")},
        {QStringLiteral("track"), history, QStringLiteral("--candles"), candles, QStringLiteral("--csv"),
         QStringLiteral("--shift"), QStringLiteral("-0.5"), QStringLiteral("--expire"), QStringLiteral("20.5")},
        {QStringLiteral("track"), history, QStringLiteral("--candles"), candles, QStringLiteral("--shift"),
         QStringLiteral("0,5")},
        {QStringLiteral("--help")},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const TRun c = RunUnder(sigtool, args, "C");
        const TRun comma = RunUnder(sigtool, args, CommaLocale);
        EXPECT_EQ(comma.Status, c.Status);
        EXPECT_EQ(comma.Out.toStdString(), c.Out.toStdString());
        EXPECT_EQ(comma.Err.toStdString(), c.Err.toStdString());
    }
    // The figures themselves carry points: the C run is no comma run by accident.
    const TRun computed = RunUnder(sigtool, commands[0], CommaLocale);
    // Status 0 rules out the runs above agreeing only because both failed alike.
    EXPECT_EQ(computed.Status, 0) << computed.Err.toStdString();
    EXPECT_TRUE(computed.Out.contains("Buy signal:  2.")) << computed.Out.toStdString();
    EXPECT_FALSE(computed.Out.contains(','));
}

// Two imports of the same CSV, one per locale, go into separate files. The first file must not be
// empty, so two empty files cannot pass as equal.
TEST(SigToolLocale, ImportReadsPointsUnderACommaLocale) {
    const QTemporaryDir dir;
    QByteArray files[2];
    const char* locales[] = {"C", CommaLocale};
    for (int i = 0; i < 2; ++i) {
        const QString file = dir.filePath(QStringLiteral("EURUSD%1.kvt").arg(i));
        const TRun run = RunUnder(QStringLiteral(SIGTOOL_PATH),
                                  {QStringLiteral("import"), file, DataPath("signals.csv")}, locales[i]);
        EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
        files[i] = ReadBytes(file);
    }
    EXPECT_FALSE(files[0].isEmpty());
    EXPECT_EQ(files[1], files[0]);
}

} // namespace
