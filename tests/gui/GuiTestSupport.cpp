#include "GuiTestSupport.h"

#include "TNumEdit.h"
#include "fmAbout.h"
#include "fmInput.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <utility>

void UseTestLocale() {
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
}

void DeleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TBoxRecorder::TBoxRecorder(QList<TMessageButton> answers) : Answers(std::move(answers)) {
    FPreviousMessageHandler = SetMessageHandler([this](const TMessageRequest& request) {
        Messages.append(request);
        if (!Answers.isEmpty()) {
            return Answers.takeFirst();
        }
        return request.Buttons.isEmpty() ? TMessageButton::Ok : request.Buttons.front();
    });
    FPreviousBeepHandler = SetBeepHandler([this] { ++Beeps; });
}

TBoxRecorder::~TBoxRecorder() {
    SetMessageHandler(std::move(FPreviousMessageHandler));
    SetBeepHandler(std::move(FPreviousBeepHandler));
}

namespace {

TfInput* OpenGenerator() {
    if (auto* dialog = qobject_cast<TfInput*>(QApplication::activeModalWidget())) {
        return dialog;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<TfInput*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

void WhenGeneratorOpens(std::function<void(TfInput& dialog)> driver) {
    QTimer::singleShot(0, [driver = std::move(driver)] {
        QPointer<TfInput> dialog = OpenGenerator();
        if (dialog.isNull()) {
            QTest::qFail("the generator dialog did not open", __FILE__, __LINE__);
            return;
        }
        driver(*dialog);
        if (!dialog.isNull() && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    });
}

bool RunGenerator(TSignalRec& rec, const std::function<void(TfInput& dialog)>& driver) {
    WhenGeneratorOpens(driver);
    return ShowGenerator(rec);
}

void TypePrice(TfInput& dialog, const char* name, const QString& text) {
    auto* edit = Child<TNumEdit>(dialog, name);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void CloseAboutBoxesAsTheyShow(QObject& owner, int* shown) {
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, [shown] {
        if (auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget())) {
            if (shown != nullptr) {
                ++*shown;
            }
            box->accept();
        }
    });
    poll->start(5);
}
