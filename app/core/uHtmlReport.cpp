/*
 * Builds a pair's report as a list of HTML lines and writes them as single-byte text. The list
 * holds a header with the escaped caption and picture path, one table block per record, and a
 * footer. ReportLines starts at the table's first row and calls WriteRecordBlock for each row.
 * During the walk the table's display updates are suspended, and a scope guard puts its row number
 * back. WriteReportFile joins the lines with CR LF, turns them to Latin-1 and replaces the file
 * through a QSaveFile.
 */
#include "uHtmlReport.h"

#include "TFailure.h"
#include "TMemTable.h"
#include "uProduct.h"
#include "uSaveFile.h"
#include "uSignalColumns.h"

#include <QSaveFile>
#include <QScopeGuard>

namespace {

// The header and the footer share this opening of a small centred DIV; each line that uses it
// closes the DIV itself.
const QString MakerDivision = QStringLiteral("<DIV align=\"center\" style=\"font-size: 8pt;\">");

} // namespace

QString HtmlEscape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // The text is walked by code point, not by UTF-16 unit, so a character beyond the BMP becomes
    // one reference: U+1F600 gives "&#128512;", not two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            escaped += QLatin1String("&amp;");
            break;
        case U'<':
            escaped += QLatin1String("&lt;");
            break;
        case U'>':
            escaped += QLatin1String("&gt;");
            break;
        case U'"':
            escaped += QLatin1String("&quot;");
            break;
        default:
            // The file is single-byte: a character beyond it goes as a character reference, not as "?".
            if (c > 0xFF) {
                // Here c is above 0xFF, for example U+20AC, which gives "&#8364;". Characters up
                // to 0xFF stay as they are, because the Latin-1 conversion in WriteReportFile
                // keeps them as single bytes.
                escaped += QStringLiteral("&#%1;").arg(static_cast<uint>(c));
            } else {
                escaped += QChar(static_cast<char16_t>(c));
            }
        }
    }
    return escaped;
}

QStringList ReportHeaderLines(const QString& caption, const QString& picturePath) {
    const QString title = HtmlEscape(caption);
    return {
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><HTML><HEAD><TITLE>"),
        QStringLiteral("TALVERO - ") + title +
            QStringLiteral("</TITLE></HEAD><BODY link=\"blue\" vlink=\"blue\" alink=\"blue\">"),
        QStringLiteral("<DIV align=\"center\" style=\"font-size: 24pt; font-weight: bold;\">TALVERO - ") + title +
            QStringLiteral("</DIV><HR size=1 noshade>"),
        MakerDivision + QStringLiteral("<A HREF=\"%1\">%2</A></DIV><BR>")
                            .arg(QLatin1String(MakerWebAddress), QLatin1String(MakerName)),
        QStringLiteral("<CENTER>"),
        QStringLiteral("<IMG SRC=\"") + HtmlEscape(picturePath) + QStringLiteral("\"><BR clear=\"all\"><BR>"),
    };
}

QStringList ReportFooterLines() {
    return {
        QStringLiteral("<HR size=1 noshade>"),
        MakerDivision + QStringLiteral("%1: <A HREF=\"mailto:%2\">%2</A></DIV><BR>")
                            .arg(QLatin1String(MakerName), QLatin1String(MakerMailAddress)),
        QStringLiteral("</CENTER></BODY></HTML>"),
    };
}

void WriteRecordBlock(const TMemTable& table, int reportWidth, QStringList& lines) {
    // Each call looks the field up by its column name and escapes the text exactly as the table
    // displays it.
    auto disp = [&table](TSignalColumnId id) {
        return HtmlEscape(table.DisplayText(table.FieldByName(ColumnName(id))));
    };
    // A price after its label, and the line's end.
    auto labelled = [&disp](TSignalColumnId id, const QString& end) {
        return QString::fromLatin1(SignalColumn(id).ReportLabel) + disp(id) + end;
    };
    const QString br = QStringLiteral("<BR>");
    const QString bigSpan =
        QStringLiteral("<SPAN style=\"font-size: 18pt; font-weight: bold; font-family: courier new\">");
    const QString smallSpan = QStringLiteral("<SPAN style=\"font-size: 9pt; font-family: courier new\">");
    const QString cell = QStringLiteral("<TD align=\"left\" valign=\"top\" nowrap>");
    lines << QStringLiteral("<TABLE cellpadding=4 cellspacing=4 width=%1>").arg(reportWidth)
          << QStringLiteral("<TR bgcolor=\"#DDDDDD\">")
          << QStringLiteral("<TD><SPAN style=\"font-size: 12pt; font-weight: bold;\">") + disp(TSignalColumnId::Date) +
                 QStringLiteral(" - ") + disp(TSignalColumnId::Time) + QStringLiteral("</SPAN></TD>")
          << QStringLiteral("<TD width=150><SPAN style=\"font-size: 12pt; font-weight: bold;\">BUY</SPAN></TD>")
          << QStringLiteral("<TD width=150><SPAN style=\"font-size: 12pt; font-weight: bold;\">SELL</SPAN></TD></TR>")
          << QStringLiteral("<TR>") + cell + smallSpan
          << QString::fromLatin1(SignalColumn(TSignalColumnId::Current).ReportLabel) + QStringLiteral("<B>") +
                 disp(TSignalColumnId::Current) + QStringLiteral("</B><BR>");
    // The first input column, Current, is skipped because it was written in bold just above; the
    // five other entered prices follow, one per line.
    for (const TSignalColumn& column : SignalInputColumns.subspan(1)) {
        lines << labelled(column.Id, br);
    }
    lines << QStringLiteral("</SPAN></TD>");
    // A signal with its stop and limit, in a cell of its own.
    auto signalCell = [&](TSignalColumnId signal, TSignalColumnId stop, TSignalColumnId limit, const QString& end) {
        lines << cell << bigSpan << labelled(signal, QStringLiteral("</SPAN><BR><BR>")) << smallSpan
              << labelled(stop, br) << labelled(limit, QStringLiteral("</SPAN>")) << end;
    };
    // The buy cell only closes its TD; the sell cell after it also closes the row and the table
    // that the block opened.
    signalCell(TSignalColumnId::BuySig, TSignalColumnId::BuyStop, TSignalColumnId::BuyLimit, QStringLiteral("</TD>"));
    signalCell(TSignalColumnId::SellSig, TSignalColumnId::SellStop, TSignalColumnId::SellLimit,
               QStringLiteral("</TD></TR></TABLE>"));
}

QStringList ReportLines(TMemTable& table, const QString& caption, const QString& picturePath, int reportWidth) {
    QStringList lines = ReportHeaderLines(caption, picturePath);
    const int remembered = table.RecNo();
    // Destruction runs in reverse order, so the guard declared after the suspension puts the row
    // back while updates are still suspended. This also happens when WriteRecordBlock throws.
    const TControlsSuspension suspension(table);
    const auto restore = qScopeGuard([&] { table.SetRecNo(remembered); });
    table.First();
    // The loop stops at the table's end or after MaxReportBlocks blocks. A table of 200 rows gives
    // 128 blocks, and an empty table gives only the header and the footer.
    for (int blocks = 0; !table.Eof() && blocks < MaxReportBlocks; ++blocks) {
        WriteRecordBlock(table, reportWidth, lines);
        table.Next();
    }
    lines << ReportFooterLines();
    return lines;
}

void WriteReportFile(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        // Characters above 0xFF would become "?" here, but HtmlEscape has already turned every
        // such character from the caption, the picture path or the cells into a reference.
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    OpenReplacement(file);
    // A short write throws before CommitReplacement, so the QSaveFile is never committed and any
    // earlier report at path keeps its content.
    if (file.write(bytes) != bytes.size()) {
        throw TFailure(QStringLiteral("Stream write error"));
    }
    CommitReplacement(file);
}
