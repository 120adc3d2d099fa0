/*
 * Shows the program's message boxes. ShowMessageBox builds a modal QMessageBox from a request's
 * kind, title, text and buttons. It answers the button that was clicked, or the request's last
 * button when none of them was. AskUser sends each request to Services().ShowMessage when that
 * service is set, and gives the same last-button answer when it is not. The Present functions
 * build the fixed requests for failures, core reports and invalid input, and all of them go
 * through AskUser.
 */
#include "uMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

QString ButtonCaption(TMessageButton button) {
    switch (button) {
    case TMessageButton::Ok:
        return QStringLiteral("OK");
    case TMessageButton::Cancel:
        return QStringLiteral("Cancel");
    case TMessageButton::Yes:
        return QStringLiteral("&Yes");
    case TMessageButton::No:
        return QStringLiteral("&No");
    }
    // Reached only for a value that matches none of the cases; the caption is then empty.
    return {};
}

QMessageBox::Icon BoxIcon(TMessageKind kind) {
    switch (kind) {
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Warning:
        return QMessageBox::Warning;
    case TMessageKind::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TMessageButton ShowMessageBox(QWidget* parent, const TMessageRequest& request) {
    // NoButton means the box starts with no buttons of its own, so the loop below adds only the
    // request's buttons.
    QMessageBox box(BoxIcon(request.Kind), request.Title, request.Text, QMessageBox::NoButton, parent);
    QList<std::pair<QAbstractButton*, TMessageButton>> buttons;
    for (const TMessageButton button : request.Buttons) {
        // Cancel and No get RejectRole and every other button gets AcceptRole, which decides where
        // the platform places each button.
        const auto role = (button == TMessageButton::Cancel || button == TMessageButton::No) ? QMessageBox::RejectRole
                                                                                             : QMessageBox::AcceptRole;
        buttons.append({box.addButton(ButtonCaption(button), role), button});
    }
    if (!buttons.isEmpty()) {
        // The last button is the one Escape presses, which matches the fallback answer at the end.
        box.setEscapeButton(buttons.back().first);
    }
    box.exec();
    for (const auto& [widget, button] : buttons) {
        if (box.clickedButton() == widget) {
            return button;
        }
    }
    // Reached when no listed button was clicked, including when the list is empty; the answer is
    // then Cancel, or the request's last button.
    return request.Buttons.isEmpty() ? TMessageButton::Cancel : request.Buttons.back();
}

TMessageButton AskUser(QWidget* parent, const TMessageRequest& request) {
    if (Services().ShowMessage) {
        return Services().ShowMessage(parent, request);
    }
    // Without a box service the answer is the one a closed box gives, so runs with no user see the
    // same result.
    return request.Buttons.isEmpty() ? TMessageButton::Cancel : request.Buttons.back();
}

void PresentHandlerFailure(QWidget* parent, const QString& message) noexcept {
    try {
        // The braces fill the request in the order kind, title, text and buttons.
        AskUser(parent, {TMessageKind::Error, QStringLiteral("Error"), message, {TMessageButton::Ok}});
    } catch (...) {
        // Nothing is left to tell the user with; the handler has ended and the program goes on.
    }
}

void PresentReport(QWidget* parent, const TCoreReport& report) noexcept {
    try {
        if (report.Kind == TReportKind::Failure) {
            AskUser(parent,
                    {TMessageKind::Error, QStringLiteral("Error"), ReportText(report), {TMessageButton::Cancel}});
        } else {
            AskUser(parent,
                    {TMessageKind::Information, QStringLiteral("TALVERO"), ReportText(report), {TMessageButton::Ok}});
        }
    } catch (...) {
        // As for a handler's failure: the operation has ended and the program goes on.
    }
}

void PresentInvalidInput(QWidget* parent) {
    // The beep comes first, because the box that follows can block until the user closes it.
    Beep();
    AskUser(parent, {TMessageKind::Error,
                     QStringLiteral("TALVERO"),
                     QStringLiteral("Invalid input value.  Use escape key to abandon changes"),
                     {TMessageButton::Ok}});
}

void Beep() {
    if (Services().Beep) {
        Services().Beep();
    }
}
