#include "uServices.h"

#include <cstdio>

namespace {

// The one instance in use; scopes replace it and put it back.
const TServices* InUse = nullptr;

} // namespace

QString ReportText(const TCoreReport& report) {
    return report.Kind == TReportKind::Failure ? QString::fromLatin1(ErrorPrefix) + report.Message : report.Message;
}

const TServices& Services() {
    static const TServices defaults;
    return InUse != nullptr ? *InUse : defaults;
}

TServicesScope::TServicesScope(TServices services) : FServices(std::move(services)), FPrevious(InUse) {
    InUse = &FServices;
}

TServicesScope::TServicesScope(const std::function<void(TServices& services)>& change)
    : FServices(Services()), FPrevious(InUse) {
    change(FServices);
    InUse = &FServices;
}

TServicesScope::~TServicesScope() {
    InUse = FPrevious;
}

void Report(const TCoreReport& report) noexcept {
    try {
        if (Services().Report) {
            Services().Report(report);
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(ReportText(report)));
        }
    } catch (...) {
        // Nothing is left to tell it with; the operation has ended and the program goes on.
    }
}

void ReportFailure(const QString& message) noexcept {
    Report({TReportKind::Failure, message});
}
