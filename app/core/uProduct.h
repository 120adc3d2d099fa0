#pragma once

// Who makes TALVERO: shown in the about box and in every HTML report.

inline constexpr char MakerName[] = "TALVERO Trading Software";
inline constexpr char MakerWebAddress[] = "https://www.talvero.example/";
inline constexpr char MakerMailAddress[] = "support@talvero.example";

// The documents shipped next to the program: the help, the user guide and the read-me.
inline constexpr char HelpFileName[] = "fxhelp.hlp";
inline constexpr char UserGuideFileName[] = "fxguide.hlp";
inline constexpr char ReadmeFileName[] = "readme.txt";
