/*
 * Builds a fixed-size About dialog with the program icon, product name, maker's links and the list
 * of currency pairs, placed at fixed positions on a bevelled panel. The constructor creates every
 * child widget and then calls FormCreate, which fills in the version text and the pair list from
 * GetCurrencyList. Two TLinkLabel widgets pass their clicks through RunGuarded to httplinkClick
 * and mailtoClick. These hand the web address, or a mailto URL, to platform::ShellOpen.
 * ShowAboutBox runs the dialog modally, and WA_DeleteOnClose makes the box free itself when it
 * closes.
 */
#include "fmAbout.h"

#include "uFonts.h"
#include "uForexAPI.h"
#include "uHandlerGuard.h"
#include "uImageList.h"
#include "uPlatform.h"
#include "uProduct.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <qdrawutil.h>

namespace {

// A label that acts on a click, for the two links: the left button pressed and released on the label, as a
// button's click is; a release outside it, or of another button, does nothing.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), FOnClick(std::move(onClick)) {}

protected:
    // The base handler runs first, and only a left press arms the click.
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) {
            FLeftPressed = true;
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // The release position is in the label's own coordinates, so comparing it with rect()
        // tells whether the button was released over the label.
        const bool click = FLeftPressed && rect().contains(event->position().toPoint());
        // The flag is cleared on every left release, so a press that was released outside cannot
        // fire on a later release.
        FLeftPressed = false;
        if (click) {
            RunGuarded(FOnClick);
        }
    }

private:
    std::function<void()> FOnClick;
    bool FLeftPressed = false;
};

// A panel with two one-pixel bevels: a lowered one outside and a raised one inside, so the panel stands as a
// raised plate set into the box.
class TBevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect outer = rect();
        // The outer bevel is drawn sunken over the whole rectangle. The inner one is raised and
        // inset by BevelWidth on each side, so a 281 by 249 panel gets a 279 by 247 inner bevel.
        qDrawShadePanel(&painter, outer, palette(), /*sunken=*/true, BevelWidth);
        qDrawShadePanel(&painter, outer.marginsRemoved(QMargins(BevelWidth, BevelWidth, BevelWidth, BevelWidth)),
                        palette(), /*sunken=*/false, BevelWidth);
    }

private:
    static constexpr int BevelWidth = 1;
};

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // A dialog border: title and close box only, also where a window manager draws the frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(298, 299);
    setFont(PointFont(QStringLiteral("MS Sans Serif"), 8));
    setAttribute(Qt::WA_DeleteOnClose); // FormClose: the box frees itself

    auto* panel = new TBevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 281, 249);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 8, 32, 32);
    icon->setScaledContents(true);
    // The image is made at 32 pixels, and scaled contents keep it filling the 32 by 32 label.
    icon->setPixmap(QPixmap::fromImage(ProgramIconImage(32)));

    auto* product = new QLabel(QStringLiteral("TALVERO"), panel);
    product->setObjectName(QStringLiteral("Product"));
    product->setFont(PointFont(QStringLiteral("Arial"), 18, true));
    product->move(56, 8);
    // adjustSize shrinks or grows the label to fit its text, as the other auto-sized labels do.
    product->adjustSize();

    auto* label3 = new QLabel(QStringLiteral("Forex Automatic Day Trading System."), panel);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->move(56, 36);
    label3->adjustSize();

    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(PointFont(QStringLiteral("Courier New"), 9));
    // Only the position is set here, because FormCreate sizes the label after it sets the text.
    Version->move(56, 52);

    auto* label1 = new QLabel(QStringLiteral("Copyright \u00A9 2026\n") + QString::fromLatin1(MakerName), panel);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(8, 72, 265, 30);
    label1->setAlignment(Qt::AlignCenter);
    label1->setFont(PointFont(QStringLiteral("Arial"), 9, true));

    const QString linkStyle = QStringLiteral("color: blue; text-decoration: underline;");
    // The lambda captures this, which holds because the label is a child of the panel and is
    // destroyed with the box.
    auto* httplink = new TLinkLabel(QString::fromLatin1(MakerWebAddress), panel, [this] { httplinkClick(); });
    httplink->setObjectName(QStringLiteral("httplink"));
    httplink->setGeometry(8, 104, 265, 17);
    httplink->setAlignment(Qt::AlignCenter);
    httplink->setFont(PointFont(QStringLiteral("Arial"), 9));
    httplink->setStyleSheet(linkStyle);
    httplink->setCursor(Qt::PointingHandCursor);

    auto* mailto = new TLinkLabel(QStringLiteral("e-mail: ") + QString::fromLatin1(MakerMailAddress), panel,
                                  [this] { mailtoClick(); });
    mailto->setObjectName(QStringLiteral("mailto"));
    mailto->setGeometry(8, 122, 265, 23);
    mailto->setAlignment(Qt::AlignCenter);
    mailto->setFont(PointFont(QStringLiteral("Arial"), 9));
    mailto->setStyleSheet(linkStyle);
    mailto->setCursor(Qt::DragCopyCursor);

    auto* label2 = new QLabel(QStringLiteral("Currency pairs:"), panel);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(8, 144);
    label2->adjustSize();

    CList = new QListWidget(panel);
    CList->setObjectName(QStringLiteral("CList"));
    CList->setGeometry(8, 160, 265, 81);
    CList->setFrameShape(QFrame::Box);
    // The list takes its background from the palette's button colour and gives every item a fixed
    // height of 13 pixels.
    CList->setStyleSheet(
        QStringLiteral("QListWidget { background: palette(button); } QListWidget::item { height: 13px; }"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 268, 75, 25);
    // As the default button, OK also answers the Enter key.
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept); // Esc rejects, which closes as well

    // FormCreate must come after Version and CList exist, because it writes to both.
    FormCreate();
}

void TAboutBox::FormCreate() {
    Version->setText(QStringLiteral("Version: ") + QStringLiteral("N/A"));
    Version->adjustSize();
    QStringList pairs;
    GetCurrencyList(pairs);
    // The pairs appear in the order GetCurrencyList returns them.
    CList->addItems(pairs);
}

void TAboutBox::httplinkClick() {
    platform::ShellOpen(QString::fromLatin1(MakerWebAddress));
}

void TAboutBox::mailtoClick() {
    platform::ShellOpen(QStringLiteral("mailto:") + QString::fromLatin1(MakerMailAddress));
}

void ShowAboutBox(QWidget* parent) {
    auto* box = new TAboutBox(parent);
    // QDialog::exec deletes a WA_DeleteOnClose dialog before returning, so box must not be used
    // after this call.
    box->exec();
}
