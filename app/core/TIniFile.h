#pragma once

// An INI file written the way the Windows profile functions write one: each write changes one key of one
// section and leaves every other section, key, comment and line of the file as it was. Section and key names
// are matched case-insensitively and without the blanks around them; the first match wins.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class TIniFile {
public:
    explicit TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

    // Writes each key=value into section, in their order: replaces the value of a key where the section holds
    // it, appends the key to the section otherwise, and appends the section to the file when it has none. The
    // file is read and replaced once, atomically, and created when missing (its folder must exist). Throws
    // TFailure "Unable to write to <file>" when the file cannot be read or written, or when a name or a value
    // cannot be stored in an INI line; the file is then as it was: either every key is written or none is.
    void WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& keysAndValues) const;

private:
    QString FFileName;
};

// The rule behind WriteStrings for one key, on the file's content: the content with key=value written into section, or
// nothing when the section or key name is empty or holds a character that would break the line structure
// (a line break, "]" in a section, "=" in a key, a key starting with "[" or ";"), or the value holds a line
// break. Lines keep their own line ends; added lines take the content's style (CRLF when its first line
// ends so, else LF).
std::optional<QByteArray> WriteProfileString(const QByteArray& content, const QString& section, const QString& key,
                                             const QString& value);
