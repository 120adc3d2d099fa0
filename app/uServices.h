#pragma once

// What the program needs from outside itself: where it lives and writes, the shell and the document viewer, the
// user (message boxes, the beep, the reports of the core), the clock and the waits. The program's start fills
// them with the real ones (StartProgram); tests put in their own. The core and the windows ask Services() and
// never reach the platform or the user another way.

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

enum class TMessageKind { Error, Warning, Information };
enum class TMessageButton { Ok, Cancel, Yes, No };

// A modal message box: its icon kind, title, text and buttons in order.
struct TMessageRequest {
    TMessageKind Kind;
    QString Title;
    QString Text;
    QList<TMessageButton> Buttons;
};

// What the core has to tell the user: a failure of an operation, or a notice of an operation that went through.
enum class TReportKind { Failure, Notice };
struct TCoreReport {
    TReportKind Kind;
    QString Message;
};

// The text the user reads for report: "TALVERO error! " and the message for a failure, the message alone for a
// notice.
QString ReportText(const TCoreReport& report);

// The prefix of every failure's text.
inline constexpr char ErrorPrefix[] = "TALVERO error! ";

struct TServices {
    // The program's folder, where the engine library and the documents are; empty: the executable's folder.
    QString ProgramDirectory;
    // Where the program writes its data files and the report, as ChooseDataFolder chose it; empty: the
    // program's folder.
    QString DataDirectory;
    // The local date and time; empty: the system's clock.
    std::function<QDateTime()> Now;
    // One tick of the generator's computing wait, which lasts 12 ticks.
    std::chrono::milliseconds TickInterval{1000};
    // How long a rewrite of a data file waits for another writer's lock before it gives up.
    std::chrono::milliseconds LockTimeout{5000};
    // The shell's "open" action on a local file path or a URL (http:, mailto:); empty: nothing is opened, so the
    // core and its tests never start other programs.
    std::function<void(const QString& target)> ShellOpen;
    // Shows a plain-text document of the program in its own viewer; empty: nothing is shown.
    std::function<void(const QString& path)> ShowDocument;
    // Shows a modal box and answers the button pressed; empty: no box, the last button is the answer.
    std::function<TMessageButton(QWidget* parent, const TMessageRequest& request)> ShowMessage;
    // The platform's beep; empty: silence.
    std::function<void()> Beep;
    // Tells the user what the core reports; empty: its text goes to the standard error.
    std::function<void(const TCoreReport& report)> Report;
};

// The services in use: the ones of the innermost TServicesScope alive, else the empty defaults.
const TServices& Services();

// Puts services in use for as long as the object lives; the ones in use before come back after it. Scopes end
// in the reverse order of their start.
class TServicesScope {
public:
    explicit TServicesScope(TServices services);
    // The services in use now, changed by change (a test replacing one of them for a while).
    explicit TServicesScope(const std::function<void(TServices& services)>& change);
    ~TServicesScope();
    TServicesScope(const TServicesScope&) = delete;
    TServicesScope& operator=(const TServicesScope&) = delete;

private:
    TServices FServices;
    const TServices* FPrevious;
};

// Hands report to Services().Report. Never throws: a report is the end of a failure's way.
void Report(const TCoreReport& report) noexcept;
void ReportFailure(const QString& message) noexcept;
