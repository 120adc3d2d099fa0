/*
 * Opens plain-text documents in non-modal, read-only dialogs, one per absolute path. ShowDocument
 * searches a static list of guarded pointers to the live windows. It brings forward a window that
 * can take input, closes one stuck behind a modal dialog, and otherwise builds a new window owned
 * by the active modal dialog or else the active window. The constructor reads at most
 * MaxDocumentBytes of the file, takes the caption from its heading and sizes the window to the
 * text's font.
 */
#include "TDocumentView.h"

#include "uFonts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The open document windows; a closed one deletes itself and drops out.
QList<QPointer<TDocumentView>>& OpenViews() {
    // The QPointer entries turn null once their window is deleted, so callers prune them with
    // removeAll(nullptr).
    static QList<QPointer<TDocumentView>> views;
    return views;
}

// Whether window can take input now: no modal dialog waits, or window belongs to the one that does.
bool Usable(const QWidget* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    // Walks up the parent chain from window; finding the modal widget among its ancestors makes
    // the window usable. With no modal widget the loop does not run.
    for (const QObject* owner = window; modal != nullptr && owner != nullptr; owner = owner->parent()) {
        if (owner == modal) {
            return true;
        }
    }
    // No ancestor matched: the window is usable only when no modal dialog waits.
    return modal == nullptr;
}

QString ReadDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("The document \"%1\" cannot be read. %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    // Anything left unread after the limit makes atEnd() false, which adds the note; a UTF-8
    // character cut at the limit decodes as a replacement character.
    const QByteArray bytes = file.read(TDocumentView::MaxDocumentBytes);
    QString text = QString::fromUtf8(bytes);
    if (!file.atEnd()) {
        text += QStringLiteral("\n\n[The document is longer; only its first part is shown.]\n");
    }
    return text;
}

} // namespace

QString TDocumentView::CaptionOf(const QString& text, const QString& fileName) {
    // Only the first 4096 characters are examined. Example: "Program\nUser guide\n=====\n..."
    // gives "Program - User guide"; an empty first or second line gives the file name.
    const QStringList lines = text.left(4096).split(u'\n');
    if (lines.size() >= 3) {
        const QString first = lines[0].trimmed();
        const QString second = lines[1].trimmed();
        const QString underline = lines[2].trimmed();
        // After trimming, the underline must be non-empty and made of '=' only; "==-==" does not
        // count.
        const bool underlined = !underline.isEmpty() && underline.count(u'=') == underline.size();
        if (underlined && !first.isEmpty() && !second.isEmpty()) {
            return first + QStringLiteral(" - ") + second;
        }
    }
    return fileName;
}

TDocumentView* TDocumentView::ShowDocument(const QString& path) {
    // Keyed by absolute path, so two spellings of one file find the same window.
    const QString key = QFileInfo(path).absoluteFilePath();
    QList<QPointer<TDocumentView>>& views = OpenViews();
    views.removeAll(nullptr);
    for (const QPointer<TDocumentView>& view : views) {
        if (view.isNull() || !view->isVisible() || view->FPath != key) {
            continue; // closed ones go once the event loop deletes them
        }
        if (Usable(view)) {
            view->raise();
            view->activateWindow();
            return view;
        }
        // The close deletes this window later; the loop goes on, and a new window is built below
        // as a child of the modal dialog.
        view->close(); // behind a modal dialog: shown again above it
    }
    // A window closed in the loop is not deleted yet, so its entry stays until a later call prunes
    // it.
    views.removeAll(nullptr);
    // As a child of the modal dialog, the new window sits above that dialog and is usable while it
    // waits; with no owner at all it is a top-level window.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = QApplication::activeWindow();
    }
    auto* view = new TDocumentView(key, owner);
    views.append(view);
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

TDocumentView::TDocumentView(const QString& path, QWidget* parent) : QDialog(parent), FPath(path) {
    setObjectName(QStringLiteral("DocumentView"));
    // Deleting on close is what empties this window's QPointer in OpenViews.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(false);

    // A read failure returns an explaining text, so the window opens either way.
    const QString text = ReadDocument(path);
    const QString caption = CaptionOf(text, QFileInfo(path).fileName());
    setWindowTitle(caption);
    setAccessibleName(caption);

    auto* layout = new QVBoxLayout(this);
    FText = new QPlainTextEdit(this);
    FText->setObjectName(QStringLiteral("DocumentText"));
    FText->setAccessibleName(caption);
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    FText->setFont(PointFont(QStringLiteral("Courier New"), 10));
    FText->setPlainText(text);
    layout->addWidget(FText, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("bClose"));
    // Not auto-default, so Enter does not press Close.
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Room for 84 columns and 40 lines of the document, within the screen.
    const QFontMetrics metrics(FText->font());
    // Room for 84 'M' widths plus 48 pixels across, and 40 line heights plus 80 pixels down for
    // the button row and margins. Example: at 8 pixels per 'M' and 15 per line, 720 by 680.
    QSize size(metrics.horizontalAdvance(QString(84, u'M')) + 48, metrics.lineSpacing() * 40 + 80);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Capped at 90 % of the primary screen's available area in each direction.
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(size);
    FText->setFocus(Qt::OtherFocusReason);
}

QString TDocumentView::Text() const {
    // The text as shown, including any read-failure text or truncation note.
    return FText->toPlainText();
}
