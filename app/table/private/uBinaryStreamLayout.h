#pragma once

// What the file format's reader and writer share, private to app/table: the signature, the versions at which parts
// of the layout appeared, and the failures they raise.

#include "TFailure.h"

#include <QString>

namespace BinaryStreamFormat {

constexpr char Signature[] = "TPF0";

// The format versions at which parts of the layout appeared.
constexpr int VersionWithoutNumber = 100;
constexpr int VersionIndexList = 200;
constexpr int VersionRowStatus = 230;
constexpr int VersionEmptyFlags = 249;
constexpr int VersionFieldKind = 250;
constexpr int VersionDefaultExpression = 251;

[[noreturn]] inline void FailRead() {
    throw TFailure(QStringLiteral("Stream read error"));
}
[[noreturn]] inline void FailValue() {
    throw TFailure(QStringLiteral("Invalid property value"));
}
[[noreturn]] inline void FailWrite() {
    throw TFailure(QStringLiteral("Stream write error"));
}

} // namespace BinaryStreamFormat
