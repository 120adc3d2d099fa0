#pragma once

// The program's own read-only window for a plain-text document (the help and the user guide): the text in a
// fixed-width font and a Close button; Escape closes it too. It needs nothing of the desktop, so it works on
// any desktop and from a read-only program folder. One window per document: asking again for a document whose
// window is open brings that window to the front.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

class TDocumentView : public QDialog {
    Q_OBJECT
public:
    // The most of a document that is shown; a longer file is cut there, with a note at the end.
    static constexpr qint64 MaxDocumentBytes = 1 << 20;

    // Shows the document at path in its window, in front of the active window (above a modal dialog, so that it
    // can be used while that dialog waits). Returns the window, also when the file could not be read: it then
    // says so in its text.
    static TDocumentView* ShowDocument(const QString& path);

    const QString& Path() const { return FPath; }
    QString Text() const;

    // The window's caption: the document's first two lines joined by " - " when a line of "=" underlines them
    // (the heading of the program's documents), else the file name.
    static QString CaptionOf(const QString& text, const QString& fileName);

private:
    TDocumentView(const QString& path, QWidget* parent);

    QString FPath;
    QPlainTextEdit* FText = nullptr;
};
