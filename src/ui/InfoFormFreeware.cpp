#include "InfoFormFreeware.h"

#include "AccessibleNames.h"
#include "BannerPicture.h"
#include "BuildConfig.h"
#include "DesignFont.h"
#include "FixedLayoutStyle.h"
#include "ReturnPressesFocusedButton.h"
#include "SettledPlacement.h"
#include "UiResources.h"
#include "WrappingButton.h"
#include "system/DialogPlacement.h"
#include "system/Help.h"
#include "system/InfoBodyText.h"
#include "system/SupportMail.h"

#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {

QString MakerName() {
    return QString::fromUtf8(BuildConfig::kMakerName);
}

QFont BodyFont() {
    // Arial is Liberation Sans on Debian (its metric twin).
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    return font;
}

struct ButtonDesign {
    int index;
    QRect geometry; // px, in the client area
    QString caption;
    QString toolTip;
};

} // namespace

// The dialog's pictures live in a static library: register them before the first use.
static void InitInfoResources() {
    EnsureUiResources(); // the banner pointer
    static const bool done = [] {
        Q_INIT_RESOURCE(info);
        return true;
    }();
    Q_UNUSED(done);
}

InfoFormFreeware::InfoFormFreeware(DocumentOpener& opener, const Clock& clock)
    : QDialog(nullptr,
              // A fixed dialog frame with a close box only; Qt::Tool keeps it off the taskbar.
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                  Qt::WindowSystemMenuHint),
      opener_(opener), clock_(clock),
      image1_((InitInfoResources(), new BannerPicture(QStringLiteral(":/info/banner.svg"), this))),
      label0_(new QLabel(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(kClientWidthPx, kClientHeightPx);
    setWindowIcon(QIcon(QStringLiteral(":/info/info.svg")));
    setWindowTitle(QStringLiteral("Info"));
    setFont(DesignFont());
    BuildControls();
    ApplyFixedLayoutStyle(*this);
    Form_Load();
    GiveAccessibleNames(this);
    ReturnPressesFocusedButton(this);
}

void InfoFormFreeware::BuildControls() {
    image1_->setGeometry(6, 8, 61, 409);
    image1_->setToolTip(QStringLiteral("Klicken Sie hier, um noch mehr interessante ") +
                        MakerName() + QStringLiteral("-Programme kennenzulernen ..."));
    if (!QFile::exists(QStringLiteral(":/icons/pointer.svg")))
        image1_->setCursor(Qt::PointingHandCursor);
    connect(image1_, &BannerPicture::Clicked, this, [this] { OpenMakerSite(opener_); });

    label0_->setGeometry(76, 8, 541, 361);
    label0_->setFont(BodyFont());
    label0_->setTextFormat(Qt::PlainText);
    label0_->setWordWrap(true);
    label0_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* line1 = new QFrame(this);
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    line1->setGeometry(76, 371, 545, 2); // from (76, 372) to (620, 372), 2 px wide

    const QString site = QString::fromUtf8(BuildConfig::kMakerSite);
    const QString about = QString::fromUtf8(BuildConfig::kMakerAbout);
    const QString toBrowser = QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel ");
    const ButtonDesign designs[] = {
        {kBtnAbout,
         {76, 380, 85, 37},
         QStringLiteral("&Wer ist ") + MakerName() + "?",
         toBrowser + about},
        {kBtnMail,
         {166, 380, 105, 37},
         QStringLiteral("&Mail an ") + MakerName() + QStringLiteral(" schreiben"),
         QStringLiteral("... startet Ihr E-Mail-Programm f\u00fcr eine Nachricht an mich")},
        {kBtnStartPage,
         {276, 380, 113, 37},
         QStringLiteral("Die Startseite von &") + MakerName() + QStringLiteral(" \u00f6ffnen"),
         toBrowser + site},
        {kBtnClose,
         {546, 380, 75, 37},
         QStringLiteral("Fenster &schliessen"),
         QStringLiteral("... bringt Sie zur\u00fcck zum Programm")},
    };
    QWidget* previous = nullptr;
    for (const ButtonDesign& design : designs) {
        auto* button = new WrappingButton(design.caption, this);
        button->setGeometry(design.geometry);
        button->setToolTip(design.toolTip);
        // QDialog makes its push buttons react to Enter; this dialog has no default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, index = design.index] { BtnClick(index); });
        if (previous)
            setTabOrder(previous, button);
        previous = button;
        btn_.insert(design.index, button);
    }
}

void InfoFormFreeware::Form_Load() {
    // The position follows in showEvent, once the frame around the client area is known.
    setWindowTitle(QStringLiteral("Info \u00fcber Echolotse"));
    // Each carriage return starts a new line; the label breaks lines at "\n".
    label0_->setText(
        InfoBodyText(clock_.Now().date().year()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    btn_.value(kBtnAbout)->setFocus();
}

void InfoFormFreeware::BtnClick(int index) {
    switch (index) {
    case kBtnAbout:
        opener_.OpenDocument(QString::fromUtf8(BuildConfig::kMakerAbout));
        break;
    case kBtnMail:
        opener_.OpenDocument(SupportMailTarget());
        break;
    case kBtnStartPage:
        OpenMakerSite(opener_);
        break;
    case kBtnClose:
        close(); // as the close box: destroys the dialog
        break;
    default:
        break;
    }
}

void InfoFormFreeware::keyPressEvent(QKeyEvent* event) {
    // No cancel button and no default button: Esc and Enter do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void InfoFormFreeware::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placement_)
        return;
    // Placed once, at the first show; the window manager's frame and its own placement come
    // a moment later, so the placement watches until the dialog stands where it belongs.
    placement_ = new SettledPlacement(*this, [this](const QSize& outerSize) {
        const QScreen* screen = this->screen();
        return screen ? DialogPlacement(screen->geometry(), outerSize) : pos();
    });
    placement_->Start();
}
