#pragma once

// sigtool track: how each saved signal of a pair's history played out against the trader's price candles.

#include <QStringList>

#include <cstdio>

// The options of track, for sigtool's usage text.
extern const char TrackUsage[];
extern const char TrackOptionsHelp[];

// Runs track on its arguments (those after the word track). Returns 0, 1 on a failure (nothing written) or 2
// on a wrong command line.
int RunTrack(const QStringList& args, std::FILE* out, std::FILE* err);
