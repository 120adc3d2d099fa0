#pragma once

// What a table knows of the data file it last read or wrote, so that a later rewrite can tell whether another
// writer changed the file since. Filled by the data module; the table itself never looks at it.

#include <QtGlobal>

// What the file system tells of a file without reading it.
struct TFileStamp {
    bool IsFile = false; // a regular file is there; all other fields are 0 when not
    qint64 Size = 0;
    qint64 ModifiedNs = 0; // last change of the content
    qint64 ChangedNs = 0;  // last change of the content or the name (set by the system; tools cannot set it back)
    quint64 Device = 0;
    quint64 Inode = 0; // a file replaced through a temporary file has a new one

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

struct TFileState {
    bool Known = false; // false: the table has not read or written its file yet
    TFileStamp Stamp{};
    quint64 Hash = 0;    // of the bytes read or written; 0 when there was no file
    qint64 SeenAtNs = 0; // wall-clock time the stamp was taken
    // False when the last read failed part-way: the file holds more than the table, so its bytes are kept as a
    // copy before it is rewritten.
    bool ReadWhole = true;
};
