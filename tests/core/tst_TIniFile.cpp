// The INI profile writer with the platform's profile rules, and the last-input file written through it.

#include "TFailure.h"
#include "TIniFile.h"
#include "TSignalRec.h"
#include "WorkedExample.h"
#include "uLastInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A file that cannot be opened reads as the marker text, so it fails a comparison with any
// expected content instead of matching an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// WriteProfileString works on bytes only and returns the new content. Sections and keys match
// without regard to case and outer blanks, and only the first matching section is used. A matched
// key line is rewritten as the file's own spelling of the key, an equals sign and the value. A new
// key goes after the section's last non-blank line.
TEST(IniFile, WritesOneKeyAndKeepsEverythingElse) {
    struct Case {
        const char* Name;
        QByteArray Before;
        const char* Section;
        const char* Key;
        const char* Value;
        QByteArray After;
    };
    // A new section follows exactly one blank line. New lines take the line end the file already
    // uses, and a last line without one gets it before anything is added. Lines before the first
    // section belong to no section, so a key of the same name there stays untouched.
    const Case cases[] = {
        {"new file", "", "GBP/CHF", "CURRENT", "1.5", "[GBP/CHF]\nCURRENT=1.5\n"},
        {"replace value", "[A]\nX=1\nY=2\n", "A", "X", "7", "[A]\nX=7\nY=2\n"},
        {"names match without case and blanks", "[ gbp/chf ]\n high24 = 1\n", "GBP/CHF", "HIGH24", "2",
         "[ gbp/chf ]\nhigh24=2\n"},
        {"append key after the section's last line", "[A]\nX=1\n\n[B]\nY=2\n", "A", "Z", "3",
         "[A]\nX=1\nZ=3\n\n[B]\nY=2\n"},
        {"append key to the last section", "[A]\nX=1\n[B]\nY=2\n", "b", "Z", "3", "[A]\nX=1\n[B]\nY=2\nZ=3\n"},
        {"append section", "[A]\nX=1\n", "B", "Y", "2", "[A]\nX=1\n\n[B]\nY=2\n"},
        {"append section after a blank line", "[A]\nX=1\n\n", "B", "Y", "2", "[A]\nX=1\n\n[B]\nY=2\n"},
        {"same key in another section untouched", "[B]\nX=5\n[A]\nX=1\n", "A", "X", "7", "[B]\nX=5\n[A]\nX=7\n"},
        {"comments and odd lines kept", "; top\n[A]\n;X=9\nnoequals\nX = 1\n", "A", "X", "2",
         "; top\n[A]\n;X=9\nnoequals\nX=2\n"},
        {"first of two equal sections", "[A]\nX=1\n[a]\nX=2\n", "A", "X", "3", "[A]\nX=3\n[a]\nX=2\n"},
        {"lines before the first section", "X=1\n[A]\nY=2\n", "A", "X", "3", "X=1\n[A]\nY=2\nX=3\n"},
        {"CRLF file stays CRLF", "[A]\r\nX=1\r\n", "A", "Y", "2", "[A]\r\nX=1\r\nY=2\r\n"},
        {"last line without line end", "[A]\nX=1", "A", "Y", "2", "[A]\nX=1\nY=2\n"},
        {"section appended to a file without line end", "[A]\nX=1", "B", "Y", "2", "[A]\nX=1\n\n[B]\nY=2\n"},
        {"bytes of other lines kept", "[A]\nN=\xe9t\xe9\n", "A", "X", "1", "[A]\nN=\xe9t\xe9\nX=1\n"},
        {"empty value", "[A]\nX=1\n", "A", "X", "", "[A]\nX=\n"},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> after = WriteProfileString(
            c.Before, QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), QString::fromUtf8(c.Value));
        // ASSERT because the next line reads the optional, which a refused write leaves empty.
        ASSERT_TRUE(after.has_value()) << c.Name;
        EXPECT_EQ(after->toStdString(), c.After.toStdString()) << c.Name;
    }
}

// Each case would make the file read back differently: an empty or blank section, a section with a
// bracket or line break, an empty key, or a key with an equals sign, a leading semicolon or
// bracket, or a carriage return. The last case is a value that carries a line break and a new
// section.
TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile) {
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    const Case cases[] = {
        {"", "X", "1"},    {" ", "X", "1"},  {"A]B", "X", "1"}, {"A\nB", "X", "1"}, {"A", "", "1"},
        {"A", "X=Y", "1"}, {"A", ";X", "1"}, {"A", "[X", "1"},  {"A", "X\rY", "1"}, {"A", "X", "1\n[B]\nY=2"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteProfileString("[A]\nX=1\n", QString::fromUtf8(c.Section), QString::fromUtf8(c.Key),
                                        QString::fromUtf8(c.Value))
                         .has_value())
            << c.Section << " / " << c.Key << " / " << c.Value;
    }
}

TEST(IniFile, WritesTheFileAndFailsWithoutTouchingIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fxlastin.ini"));
    // Each WriteStrings call leaves its result on disk at once, as the reads after single calls
    // show.
    const TIniFile ini(path);
    ini.WriteStrings(QStringLiteral("GBP/CHF"), {{QStringLiteral("HIGH24"), QStringLiteral("2.312")}});
    ini.WriteStrings(QStringLiteral("GBP/CHF"), {{QStringLiteral("CURRENT"), QStringLiteral("2.3")}});
    // The lower-case section and key reach the existing ones, whose spelling stays HIGH24.
    ini.WriteStrings(QStringLiteral("gbp/chf"), {{QStringLiteral("high24"), QStringLiteral("2.4")}});
    EXPECT_EQ(ReadAll(path).toStdString(), "[GBP/CHF]\nHIGH24=2.4\nCURRENT=2.3\n");

    // A refused name leaves the file as it was, also when it comes after keys that could be written.
    EXPECT_THROW(ini.WriteStrings(QStringLiteral("GBP/CHF"), {{QStringLiteral("X=Y"), QStringLiteral("1")}}), TFailure);
    // The valid LOW24 comes first and is still not written: the whole batch is checked before the
    // file changes.
    EXPECT_THROW(ini.WriteStrings(QStringLiteral("GBP/CHF"), {{QStringLiteral("LOW24"), QStringLiteral("2.2")},
                                                              {QStringLiteral("X=Y"), QStringLiteral("1")}}),
                 TFailure);
    EXPECT_EQ(ReadAll(path).toStdString(), "[GBP/CHF]\nHIGH24=2.4\nCURRENT=2.3\n");

    // Several keys at once: in their order, as single writes would leave them.
    ini.WriteStrings(QStringLiteral("EUR/USD"), {{QStringLiteral("HIGH24"), QStringLiteral("1.1")},
                                                 {QStringLiteral("CURRENT"), QStringLiteral("1.05")},
                                                 {QStringLiteral("high24"), QStringLiteral("1.2")}});
    EXPECT_EQ(ReadAll(path).toStdString(),
              "[GBP/CHF]\nHIGH24=2.4\nCURRENT=2.3\n\n[EUR/USD]\nHIGH24=1.2\nCURRENT=1.05\n");

    // A folder in the file's place, and a missing folder: the platform's message names the file.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    // A folder under the file's name, and a path whose folders do not exist. Both writes must
    // throw TFailure, leave the folder as it is and create nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked.ini")));
    const QString orphan = dir.filePath(QStringLiteral("no/such/folder/x.ini"));
    for (const QString& target : {blocked, orphan}) {
        try {
            TIniFile(target).WriteStrings(QStringLiteral("A"), {{QStringLiteral("X"), QStringLiteral("1")}});
            ADD_FAILURE() << "no failure for " << target.toStdString();
        } catch (const TFailure& failure) {
            EXPECT_EQ(failure.Message(), QStringLiteral("Unable to write to ") + target);
        }
    }
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_FALSE(QFile::exists(orphan));
}

// Only the matched line changes, and its blanks around the equals sign go. The comment, the other
// section, the blank line and every CRLF stay as they were.
TEST(IniFile, KeepsAForeignFileByteForByteOutsideTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.ini"));
    const QByteArray before = "; written by hand\r\n[EUR/USD]\r\nCURRENT=1.1\r\n\r\n[GBP/CHF]\r\nCURRENT = 2\r\n";
    WriteAll(path, before);
    TIniFile(path).WriteStrings(QStringLiteral("GBP/CHF"), {{QStringLiteral("CURRENT"), QStringLiteral("2.5")}});
    EXPECT_EQ(ReadAll(path).toStdString(),
              "; written by hand\r\n[EUR/USD]\r\nCURRENT=1.1\r\n\r\n[GBP/CHF]\r\nCURRENT=2.5\r\n");
}

// The last-input file lives in the user's settings folder, made on first use; each pair's six prices replace
// that pair's keys only.
TEST(LastInputFile, WritesThePairsSixPricesInTheirOrderAndKeepsOtherPairs) {
    QTemporaryDir home;
    // Points the user's settings folder into the temporary directory; on Linux, Qt takes the
    // config location from this variable.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1), 0);
    QCoreApplication::setOrganizationName(QStringLiteral("TALVERO"));
    QCoreApplication::setApplicationName(QStringLiteral("sigdesk"));
    // The path is built from the organisation and application names, and the folder is made on
    // this call, as the next check shows.
    const QString path = LastInputFilePath();
    EXPECT_EQ(path, home.filePath(QStringLiteral("TALVERO/sigdesk/fxlastin.ini")));
    EXPECT_TRUE(QFileInfo(path).dir().exists());

    TSignalRec rec = WorkedExampleRecord();
    // Changed to show that only the six entered prices are written, never a computed signal.
    rec.BuySig = 9.9; // not an entered price
    WriteLastInputFile(rec);
    TSignalRec other = MakeEmptySignalRec("EUR/USD");
    other.Current = 1.05;
    // The second pair gets its own section after a blank line, and its unset prices are written as
    // 0.
    WriteLastInputFile(other);
    rec.Current = 2.5;
    rec.Price64 = -0.0001;
    // Rewrites the first pair in place. Its keys keep the order HIGH24, CURRENT, LOW24, PRICE24,
    // PRICE48, PRICE64, and the values come out as 2.5 and -0.0001 with no padding.
    WriteLastInputFile(rec);
    EXPECT_EQ(ReadAll(path).toStdString(), "[GBP/CHF]\nHIGH24=2.312\nCURRENT=2.5\nLOW24=2.297\nPRICE24=2.295\n"
                                           "PRICE48=2.305\nPRICE64=-0.0001\n\n[EUR/USD]\nHIGH24=0\nCURRENT=1.05\n"
                                           "LOW24=0\nPRICE24=0\nPRICE48=0\nPRICE64=0\n");

    // A record without a pair has no section to go to; a file that cannot be replaced stays as it was.
    const QByteArray before = ReadAll(path);
    WriteLastInputFile(MakeEmptySignalRec(""));
    EXPECT_EQ(ReadAll(path), before);
    QFile::remove(path);
    // With a folder at the file's path, the replacement fails with TFailure and the folder
    // survives it.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_THROW(WriteLastInputFile(rec), TFailure);
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Reached only when no ASSERT above stopped the test; an early stop leaves the variable set
    // for later tests in this process.
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
