#include "Form1.h"

#include "AccessibleNames.h"
#include "BannerPicture.h"
#include "BuildConfig.h"
#include "DesignFont.h"
#include "FixedLayoutStyle.h"
#include "NI_Private.h"
#include "ReturnPressesFocusedButton.h"
#include "SurfaceView.h"
#include "UiResources.h"
#include "results/DrawingSurface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace {
constexpr QSize kButtonIconSize{32, 32}; // px
constexpr int kFrameCheckStepMs = 50;    // ms between looks at the frame after the first show
constexpr int kFrameChecks = 200;        // 10 s in all: a busy window manager settles late

QString BannerToolTip() {
    return QStringLiteral("Klicken Sie hier, um noch mehr interessante ") +
           QString::fromUtf8(BuildConfig::kMakerName) +
           QStringLiteral("-Programme kennenzulernen ...");
}
} // namespace

Form1::Form1(DrawingSurface& bgp, DrawingSurface& cvp, TrayModule& tray)
    : QWidget(nullptr,
              // A fixed frame with a close box only. Qt::Tool keeps the window off the taskbar;
              // the window manager still manages and decorates it like any other window.
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                  Qt::WindowSystemMenuHint),
      tray_(tray), frame4_(new QGroupBox(this)), bgp_(new SurfaceView(bgp, frame4_)),
      cvp_(new SurfaceView(cvp, bgp_)), text1Host_(new QLabel(frame4_)),
      serverNameTB_(new QLineEdit(frame4_)), text1Timing_(new QLabel(frame4_)),
      intervalList_(new QComboBox(frame4_)), label2_(new QLabel(frame4_)),
      doPinkChk_(new QCheckBox(frame4_)),
      image1_(new BannerPicture(QStringLiteral(":/icons/banner.svg"), this)),
      statusBar1_(new StatusBar1(this)), frame1_(new QGroupBox(this)),
      autoStartChk_(new QCheckBox(frame1_)), doPinkBox_(*doPinkChk_), autoStartBox_(*autoStartChk_),
      intervalChoices_(*intervalList_), hostField_(*serverNameTB_) {
    BuildControls();
    SetTabOrder();
    ConnectNotifications();
    text1Host_->setBuddy(serverNameTB_); // the label names the field for screen readers
    text1Timing_->setBuddy(intervalList_);
    GiveAccessibleNames(this);
    ReturnPressesFocusedButton(this);
    // Tick runs from the window's creation until its unload.
    tick_.setInterval(kTickIntervalMs);
    connect(&tick_, &QTimer::timeout, this, &Form1::TickFired);
    statusBar1_->FollowTimer(tick_); // the clock panels wake with the tick, not on their own
    tick_.start();
}

Form1::~Form1() = default;

void Form1::BuildControls() {
    EnsureUiResources();
    setFont(DesignFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/echolotse.svg")));
    setFixedSize(kClientWidth, kClientHeight);

    frame4_->setTitle(QStringLiteral("Aktuelle Statistik"));
    frame4_->setGeometry(4, 4, 585, 257);
    bgp_->setGeometry(12, 16, 561, 201);
    cvp_->setGeometry(20, 4, 533, 177);

    text1Host_->setText(QStringLiteral("Host:"));
    text1Host_->setTextFormat(Qt::PlainText);
    text1Host_->setGeometry(12, 228, 37, 21);
    serverNameTB_->setGeometry(48, 228, 185, 21);
    serverNameTB_->setText(QStringLiteral("(kein)")); // before the change notification is wired
    text1Timing_->setText(QStringLiteral("Timing:"));
    text1Timing_->setTextFormat(Qt::PlainText);
    text1Timing_->setGeometry(276, 228, 45, 21);
    intervalList_->setGeometry(320, 228, 53, 21);
    intervalList_->setEditable(false);
    label2_->setText(QStringLiteral("min:sek"));
    label2_->setTextFormat(Qt::PlainText);
    label2_->setGeometry(376, 232, 36, 13);
    doPinkChk_->setText(QStringLiteral("Ein / Aus"));
    doPinkChk_->setFont(DesignFont());
    doPinkChk_->setGeometry(480, 228, 93, 21);

    image1_->setGeometry(4, 272, 231, 52);
    image1_->setToolTip(BannerToolTip());

    struct ButtonDesign {
        int index;
        QRect geometry;
        const char* toolTip;
        const char* icon;
    };
    const ButtonDesign buttons[] = {
        {kBtnInfo, {379, 269, 49, 53}, "Info", ":/icons/info.svg"},
        {kBtnHelp, {431, 269, 49, 53}, "Hilfe", ":/icons/help.svg"},
        {kBtnQuit, {483, 269, 49, 53}, "Beenden", ":/icons/quit.svg"},
        {kBtnHide, {535, 269, 53, 53}, "Fenster schließen", ":/icons/hide.svg"},
    };
    for (const auto& design : buttons) {
        auto* button = new QPushButton(this);
        button->setGeometry(design.geometry);
        button->setToolTip(QString::fromUtf8(design.toolTip));
        button->setIcon(QIcon(QString::fromLatin1(design.icon)));
        button->setIconSize(kButtonIconSize);
        button->setAutoDefault(false);
        btn_[design.index] = button;
        btnGroup_.addButton(button, design.index);
    }

    statusBar1_->setGeometry(0, 331, kClientWidth, 21);

    // The options frame lies below the client area, out of sight. Its design flag 0 is read as
    // "disabled": the box in it keeps its state and its click notification, but neither Tab
    // nor its access key Alt+A reach it, so no key switches start at login unseen. The tray
    // menu's "Mit der Anmeldung starten" is the visible way to the box.
    frame1_->setTitle(QStringLiteral("Optionen"));
    frame1_->setEnabled(false);
    frame1_->setGeometry(188, 436, 209, 53);
    autoStartChk_->setText(QStringLiteral("Soll das Tool &automatisch aufgerufen werden?"));
    autoStartChk_->setGeometry(12, 16, 193, 29);
    ApplyFixedLayoutStyle(*this);
}

void Form1::SetTabOrder() {
    // Controls that cannot take the focus (frames, labels, the status bar, the chart) and the
    // out-of-sight autostart box are left out of the chain.
    QWidget* const order[] = {btn_.at(kBtnInfo), btn_.at(kBtnHelp), btn_.at(kBtnQuit),
                              btn_.at(kBtnHide), serverNameTB_,     intervalList_,
                              doPinkChk_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::ConnectNotifications() {
    connect(&btnGroup_, &QButtonGroup::idClicked, this, &Form1::BtnClick);
    // Btn 3 is the window's cancel button: Escape presses it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { btn_.at(kBtnHide)->click(); });

    connect(image1_, &BannerPicture::Clicked, this, &Form1::BannerClicked);
    connect(doPinkChk_, &QCheckBox::toggled, this, &Form1::DoPinkChkClick);
    connect(autoStartChk_, &QCheckBox::toggled, this, &Form1::AutoStartChkClick);
    connect(intervalList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) // a cleared list has nothing selected to report
            emit IntervalListClick();
    });
    connect(serverNameTB_, &QLineEdit::textChanged, this, &Form1::ServerNameTBChange);
}

QLabel* Form1::Image1() const {
    return image1_;
}

QPushButton* Form1::Btn(int index) const {
    const auto found = btn_.find(index);
    return found == btn_.end() ? nullptr : found->second;
}

void Form1::BtnClick(int index) {
    switch (index) {
    case kBtnQuit:
        Unload(kUnloadByProgram);
        return;
    case kBtnHide:
        hide(); // measuring goes on; the tray icon brings the window back
        return;
    case kBtnInfo:
        emit InfoRequested();
        return;
    case kBtnHelp:
        emit HelpRequested();
        return;
    default:
        return;
    }
}

void Form1::Unload(int reason) {
    if (unloaded_)
        return;
    pendingReason_ = reason;
    close();
    pendingReason_ = kUnloadByUser;
}

void Form1::Form_QueryUnload(bool& cancel, int reason) {
    if (reason == kUnloadByUser) {
        cancel = true;
        hide();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    // Qt's close event carries no reason: a close that Unload did not ask for is the user's.
    const int reason = pendingReason_;
    pendingReason_ = kUnloadByUser;
    bool cancel = false;
    Form_QueryUnload(cancel, reason);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

void Form1::Form_Unload() {
    unloaded_ = true;
    tick_.stop();
    tray_.RemoveTrayIcon(0);
    tray_.UnhookWindow();
    emit Unloaded();
}

void Form1::CenterOnScreen() {
    const QScreen* target = screen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    const QSize outer = frameGeometry().size();
    centredOuter_ = outer;
    centredArea_ = area;
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!placed_) {
        placed_ = true;
        CenterOnScreen(); // with the client size: the frame is not known yet
        FollowFrameForCentring(kFrameChecks);
    }
}

void Form1::FollowFrameForCentring(int checksLeft) {
    // The window manager adds its frame, may change it and the screen's free area (a panel's
    // strip) some time after the first show. Until that has settled, centre again whenever the
    // outer size or the free area differs from the last centring; a window the user has moved
    // keeps its place.
    if (checksLeft <= 0 || unloaded_)
        return;
    const QScreen* target = screen();
    if (isVisible() && target && frameGeometry().size() != size() &&
        (frameGeometry().size() != centredOuter_ || target->availableGeometry() != centredArea_))
        CenterOnScreen();
    QTimer::singleShot(kFrameCheckStepMs, this,
                       [this, checksLeft] { FollowFrameForCentring(checksLeft - 1); });
}
