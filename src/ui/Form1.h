// The main window: the host field, the interval list, the on/off box, the day chart, the four
// picture buttons, the banner and the status bar, the one-second timer Tick, and the close
// handling that only hides the window on the close box. Application builds it, connects its
// notifications to the monitor and runs the start sequence; the tray module hooks it.
#pragma once

#include "StatusBar1.h"
#include "WidgetControls.h"

#include <QButtonGroup>
#include <QTimer>
#include <QWidget>

#include <map>

class BannerPicture;
class DrawingSurface;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SurfaceView;
class TrayModule;

inline constexpr int kClientWidth = 595;  // px
inline constexpr int kClientHeight = 352; // px
inline constexpr int kTickIntervalMs = 1000;

// Why the window is asked to close, as Form_QueryUnload receives it.
enum UnloadReason : int {
    kUnloadByUser = 0,       // close box, window menu, Alt+F4
    kUnloadByProgram = 1,    // the button "Beenden"
    kUnloadBySessionEnd = 2, // the desktop session ends
};

// The picture buttons' indexes.
enum BtnIndex : int { kBtnQuit = 0, kBtnHide = 3, kBtnInfo = 5, kBtnHelp = 10 };

class Form1 final : public QWidget {
    Q_OBJECT
public:
    // bgp and cvp are the chart's two surfaces; tray is the module that hooks this window and
    // whose icon is removed when the window unloads.
    Form1(DrawingSurface& bgp, DrawingSurface& cvp, TrayModule& tray);
    ~Form1() override;

    // A click on the picture button with the given index; an unknown index does nothing.
    void BtnClick(int index);
    // Asks the window to close for the given reason; the close box and Alt+F4 ask with 0.
    void Unload(int reason);
    // The close request: reason 0 cancels and hides, every other reason lets the window close.
    void Form_QueryUnload(bool& cancel, int reason);
    bool IsUnloaded() const { return unloaded_; }
    // Centres the window (its outer frame) on its screen's available area.
    void CenterOnScreen();

    CheckBoxControl& DoPinkBox() { return doPinkBox_; }
    CheckBoxControl& AutoStartBox() { return autoStartBox_; }
    ChoiceList& IntervalChoices() { return intervalChoices_; }
    TextField& HostField() { return hostField_; }
    StatusBar1& StatusBar() { return *statusBar1_; }
    QTimer& Tick() { return tick_; }

    // The controls, by their design names.
    QGroupBox* Frame4() const { return frame4_; }
    SurfaceView* BGP() const { return bgp_; }
    SurfaceView* CVP() const { return cvp_; }
    QLabel* Text1(int index) const { return index == 0 ? text1Timing_ : text1Host_; }
    QLineEdit* ServerNameTB() const { return serverNameTB_; }
    QComboBox* IntervalList() const { return intervalList_; }
    QLabel* Label2() const { return label2_; }
    QCheckBox* DoPinkChk() const { return doPinkChk_; }
    QLabel* Image1() const;
    QPushButton* Btn(int index) const;
    QGroupBox* Frame1() const { return frame1_; }
    QCheckBox* AutoStartChk() const { return autoStartChk_; }

signals:
    void TickFired();
    void DoPinkChkClick();
    void AutoStartChkClick();
    void IntervalListClick();
    void ServerNameTBChange();
    void InfoRequested();
    void HelpRequested();
    void BannerClicked();
    // The window was let close: Tick has stopped, the tray icon is gone, the hook removed.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void SetTabOrder();
    void ConnectNotifications();
    void Form_Unload();
    void FollowFrameForCentring(int checksLeft);

    TrayModule& tray_;
    // First, so that they hold their values before the child widgets send their first events.
    bool placed_ = false; // centred at the first show
    QSize centredOuter_;  // the outer size and the screen's free area of the last centring
    QRect centredArea_;
    QGroupBox* frame4_ = nullptr;
    SurfaceView* bgp_ = nullptr;
    SurfaceView* cvp_ = nullptr;
    QLabel* text1Host_ = nullptr;
    QLineEdit* serverNameTB_ = nullptr;
    QLabel* text1Timing_ = nullptr;
    QComboBox* intervalList_ = nullptr;
    QLabel* label2_ = nullptr;
    QCheckBox* doPinkChk_ = nullptr;
    BannerPicture* image1_ = nullptr;
    std::map<int, QPushButton*> btn_;
    QButtonGroup btnGroup_;
    StatusBar1* statusBar1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QCheckBox* autoStartChk_ = nullptr;
    QTimer tick_;

    CheckBoxAdapter doPinkBox_;
    CheckBoxAdapter autoStartBox_;
    ChoiceListAdapter intervalChoices_;
    TextFieldAdapter hostField_;

    int pendingReason_ = kUnloadByUser;
    bool unloaded_ = false;
};
