#pragma once

// The program's only link to the engine library, and the routines the whole program shares: the fixed list
// of currency pairs, files next to the program and the choice of the data folder. The engine is loaded for the
// length of one call and unloaded before the call returns; no handle or result is kept.

#include "TFailure.h"
#include "uPlatform.h"
#include "uServices.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TSignalRec;

// Full path of a file in the program's directory: the directory, one separator, the name, with every doubled
// separator collapsed.
QString AppFilePath(const QString& name);

// Full path of a file the program writes: a pair's data file or a report file, in the data folder
// (platform::DataDirectory), joined as AppFilePath joins.
QString DataFilePath(const QString& name);

// Chooses the data folder into services, once at start (platform::ChooseDataDirectory, asked with services in
// use). Returns the failure's text when the data folder cannot be created, else empty; showing it is the
// caller's.
QString ChooseDataFolder(TServices& services, const platform::TWritableProbe& writable = platform::DirectoryWritable);

// The rule behind AppFilePath, on a given directory and separator.
QString JoinAppPath(const QString& directory, const QString& name, QChar separator);

// Whether the engine library file exists next to the program.
bool EngineExists();

// The engine library loaded by its full path; not loaded when the file is missing or is no library.
platform::TDynamicLibrary LoadEngine();

// Appends the 13 pair names in their fixed order to list (which is not cleared); always true.
bool GetCurrencyList(QStringList& list);

// 2 when the name contains "JPY" (case-sensitive), else 4: the decimals when the engine is absent.
std::int32_t DefaultDecimals(const QString& name);

// The pair's decimals from the engine; DefaultDecimals without an engine, 0 when its export is missing.
std::int32_t GetCurrencyDecimals(const QString& name);

// The engine's computation of rec in place; false (rec unchanged) without an engine, without the export or
// for a pair the engine does not know.
bool ComputeSignals(TSignalRec& rec);

// Opens a file next to the program; nothing when the file is missing. The help documents (".hlp") are shown in
// the program's own viewer (platform::ShowDocument), everything else gets the shell's "open" action.
void OpenAppFile(const QString& name);

// Whether name is one of the program's help documents: plain text under a ".hlp" name. A desktop types that
// name as Windows Help, which no program on a Linux desktop opens, so the shell cannot be asked to show them.
bool IsHelpDocument(const QString& name);
