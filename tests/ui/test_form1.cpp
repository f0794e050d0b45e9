// The main window on its own: controls at their places with their texts, the tab order, the
// picture buttons by index, the close handling by reason, the timer across a hide, the
// control adapters' notifications and the status bar's panels.
#include "results/DayChart.h"
#include "ui/Form1.h"
#include "ui/NI_Private.h"
#include "ui/PanelFormats.h"
#include "ui/SurfaceView.h"

#include "BuildConfig.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// The surfaces and the tray are declared before the form, so both exist when the form is built
// from them; on destruction the form goes first.
struct Window {
    DayChartSurfaces surfaces;
    TrayModule tray;
    Form1 form{surfaces.labelFrame, surfaces.canvas, tray};
};

// Maps each row name in the data tables to the form's accessor; an unknown name gives nullptr,
// which the callers' QVERIFY turns into a failure.
QWidget* ControlByName(Form1& form, const QString& name) {
    if (name == "Frame4")
        return form.Frame4();
    if (name == "BGP")
        return form.BGP();
    if (name == "CVP")
        return form.CVP();
    if (name == "Text1 2")
        return form.Text1(2);
    if (name == "ServerNameTB")
        return form.ServerNameTB();
    if (name == "Text1 0")
        return form.Text1(0);
    if (name == "IntervalList")
        return form.IntervalList();
    if (name == "Label2")
        return form.Label2();
    if (name == "DoPinkChk")
        return form.DoPinkChk();
    if (name == "Image1")
        return form.Image1();
    // The index is what follows the four-character prefix, so "Btn 10" asks for Btn(10); a
    // non-number after it gives toInt's 0.
    if (name.startsWith("Btn "))
        return form.Btn(name.mid(4).toInt());
    if (name == "StatusBar1")
        return &form.StatusBar();
    if (name == "Frame1")
        return form.Frame1();
    if (name == "AutoStartChk")
        return form.AutoStartChk();
    return nullptr;
}

// Reads whichever text the widget type shows: a frame's title, a label's or field's text, a
// button's caption. Any other widget, such as the combo box, gives an empty string.
QString DesignText(QWidget* control) {
    if (auto* box = qobject_cast<QGroupBox*>(control))
        return box->title();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    // QAbstractButton is tried last and covers both the check boxes and the push buttons.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    return {};
}
} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void ControlsHaveTheirDesign_data();
    void ControlsHaveTheirDesign();
    void WindowIsFixedWithACloseBoxOnly();
    void TabOrderRunsAsDesigned();
    void BtnIndexDecidesTheAction_data();
    void BtnIndexDecidesTheAction();
    void EscapePressesTheHideButton();
    void ReturnPressesTheFocusedButton_data();
    void ReturnPressesTheFocusedButton();
    void ReturnElsewhereClicksNothing();
    void ScreenReadersHearEveryControl_data();
    void ScreenReadersHearEveryControl();
    void NoFocusableControlIsNameless();
    void QueryUnloadCancelsOnlyTheUsersClose_data();
    void QueryUnloadCancelsOnlyTheUsersClose();
    void CloseBoxHidesAndTickKeepsRunning();
    void QuitUnloadsTickTrayAndHook();
    void SessionEndClosesAHiddenWindow();
    void IntervalListStartsWithoutSelection();
    void BoxesRaiseTheirClickWhenSetByCode();
    void HostFieldShowsItsDesignTextAndReportsChanges();
    void StatusBarPanels();
    void StatusTextIsPaintedByTheNextLoopPass();
    void StatusTextLeavesTheBarsLayoutAlone();
    void PanelFormatsFollowTheLocale_data();
    void PanelFormatsFollowTheLocale();
};

// Geometries are in the parent's coordinates, so the autostart box's rectangle is inside Frame1.
// An empty text column means the text is not compared; an empty tool tip is compared and must
// really be empty.
void TestForm1::ControlsHaveTheirDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Frame4") << "Frame4" << QRect(4, 4, 585, 257) << "Aktuelle Statistik"
                            << "";
    QTest::newRow("BGP") << "BGP" << QRect(12, 16, 561, 201) << ""
                         << "";
    QTest::newRow("CVP") << "CVP" << QRect(20, 4, 533, 177) << ""
                         << "";
    QTest::newRow("Text1 2") << "Text1 2" << QRect(12, 228, 37, 21) << "Host:"
                             << "";
    QTest::newRow("ServerNameTB") << "ServerNameTB" << QRect(48, 228, 185, 21) << "(kein)"
                                  << "";
    QTest::newRow("Text1 0") << "Text1 0" << QRect(276, 228, 45, 21) << "Timing:"
                             << "";
    QTest::newRow("IntervalList") << "IntervalList" << QRect(320, 228, 53, 21) << ""
                                  << "";
    QTest::newRow("Label2") << "Label2" << QRect(376, 232, 36, 13) << "min:sek"
                            << "";
    QTest::newRow("DoPinkChk") << "DoPinkChk" << QRect(480, 228, 93, 21) << "Ein / Aus"
                               << "";
    // The banner's tool tip is compared as a literal here, while the accessibility row builds the
    // same sentence from BuildConfig::kMakerName.
    QTest::newRow("Image1") << "Image1" << QRect(4, 272, 231, 52) << ""
                            << "Klicken Sie hier, um noch mehr interessante Lotsenhaus "
                               "Software-Programme kennenzulernen ...";
    QTest::newRow("Btn 5") << "Btn 5" << QRect(379, 269, 49, 53) << ""
                           << "Info";
    QTest::newRow("Btn 10") << "Btn 10" << QRect(431, 269, 49, 53) << ""
                            << "Hilfe";
    QTest::newRow("Btn 0") << "Btn 0" << QRect(483, 269, 49, 53) << ""
                           << "Beenden";
    QTest::newRow("Btn 3") << "Btn 3" << QRect(535, 269, 53, 53) << ""
                           << "Fenster schließen";
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 331, 595, 21) << ""
                                << "";
    // Frame1 starts below the window's 352-pixel height, which WindowIsFixedWithACloseBoxOnly
    // relies on.
    QTest::newRow("Frame1") << "Frame1" << QRect(188, 436, 209, 53) << "Optionen"
                            << "";
    QTest::newRow("AutoStartChk") << "AutoStartChk" << QRect(12, 16, 193, 29)
                                  << "Soll das Tool &automatisch aufgerufen werden?"
                                  << "";
}

void TestForm1::ControlsHaveTheirDesign() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    Window window;
    QWidget* control = ControlByName(window.form, name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // Rows with an empty text column (BGP, CVP, the list, the banner, the buttons, the status bar)
    // skip the text check because DesignText may return nothing for them.
    if (!text.isEmpty())
        QCOMPARE(DesignText(control), text);
    QCOMPARE(control->toolTip(), toolTip);
}

void TestForm1::WindowIsFixedWithACloseBoxOnly() {
    Window window;
    Form1& form = window.form;
    // Equal minimum and maximum sizes are what make the window unresizable.
    QCOMPARE(form.minimumSize(), QSize(595, 352));
    QCOMPARE(form.maximumSize(), QSize(595, 352));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.windowType(), Qt::Tool); // no taskbar entry
    // The options frame lies wholly below the client area; the box is there, but out of the
    // keyboard's reach (the frame is disabled), and its notification still runs.
    QVERIFY(form.Frame1()->geometry().top() >= form.height());
    QVERIFY(!form.Frame1()->isEnabled());
    QVERIFY(!form.AutoStartChk()->isEnabled());
    QVERIFY(!form.DoPinkChk()->isChecked());
    QCOMPARE(form.DoPinkChk()->font().pointSizeF(), 8.25);
}

void TestForm1::TabOrderRunsAsDesigned() {
    Window window;
    Form1& form = window.form;
    // The window is shown so visibility and real keyboard focus can be checked; isVisibleTo is
    // false for widgets in a hidden window.
    form.show();
    // The out-of-sight autostart box is no stop: Tab passes only over visible controls.
    const QList<QWidget*> expected = {form.Btn(5),     form.Btn(10),        form.Btn(0),
                                      form.Btn(3),     form.ServerNameTB(), form.IntervalList(),
                                      form.DoPinkChk()};
    QList<QWidget*> order;
    QWidget* widget = form.Btn(5);
    // The walk starts at Btn(5), so it is the first entry. Only widgets that take Tab focus, are
    // enabled and are visible within the form are kept, which drops the disabled autostart box.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(&form))
            order.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != form.Btn(5) && order.size() < 50);
    QCOMPARE(order, expected);
    // And the keyboard's own walk: Tab from the last stop comes round to the first.
    form.activateWindow();
    // The focus starts on the last stop, so the first Tab must wrap to Btn(5). Each of the seven
    // presses records where the focus landed, and the result must equal expected in order.
    form.DoPinkChk()->setFocus();
    QList<QWidget*> walked;
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* focus = form.focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        walked.append(form.focusWidget());
    }
    QCOMPARE(walked, expected);
}

// Indices 1, -1 and 4 have no action: the window stays shown and neither request is raised.
void TestForm1::BtnIndexDecidesTheAction_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<int>("infoRequests");
    QTest::addColumn<int>("helpRequests");
    QTest::addColumn<bool>("unloaded");
    QTest::newRow("0 quits") << 0 << false << 0 << 0 << true;
    QTest::newRow("3 hides") << 3 << false << 0 << 0 << false;
    QTest::newRow("5 info") << 5 << true << 1 << 0 << false;
    QTest::newRow("10 help") << 10 << true << 0 << 1 << false;
    QTest::newRow("1 unknown") << 1 << true << 0 << 0 << false;
    QTest::newRow("-1 unknown") << -1 << true << 0 << 0 << false;
    QTest::newRow("4 unknown") << 4 << true << 0 << 0 << false;
}

void TestForm1::BtnIndexDecidesTheAction() {
    QFETCH(int, index);
    QFETCH(bool, visibleAfter);
    QFETCH(int, infoRequests);
    QFETCH(int, helpRequests);
    QFETCH(bool, unloaded);
    Window window;
    window.form.show();
    QSignalSpy info(&window.form, &Form1::InfoRequested);
    QSignalSpy help(&window.form, &Form1::HelpRequested);
    // BtnClick is called with the raw index, so it is exercised even for indices that no button
    // has.
    window.form.BtnClick(index);
    QCOMPARE(window.form.isVisible(), visibleAfter);
    QCOMPARE(info.count(), infoRequests);
    QCOMPARE(help.count(), helpRequests);
    QCOMPARE(window.form.IsUnloaded(), unloaded);

    // The real button of a known index takes the same way.
    if (QPushButton* button = window.form.Btn(index)) {
        Window fresh;
        fresh.form.show();
        QSignalSpy freshInfo(&fresh.form, &Form1::InfoRequested);
        fresh.form.Btn(index)->click();
        QCOMPARE(fresh.form.isVisible(), visibleAfter);
        QCOMPARE(freshInfo.count(), infoRequests);
        QCOMPARE(fresh.form.IsUnloaded(), unloaded);
        // The pointer only serves as the condition; the clicks go through fresh.form.
        Q_UNUSED(button);
    }
}

void TestForm1::EscapePressesTheHideButton() {
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    window.form.activateWindow();
    window.form.ServerNameTB()->setFocus();
    // Escape is sent to the host field, not to a button, so the hide comes from the window's own
    // key handling.
    QTest::keyClick(window.form.ServerNameTB(), Qt::Key_Escape);
    QVERIFY(!window.form.isVisible());
    // Escape only hides, like button 3; the window is not unloaded.
    QVERIFY(!window.form.IsUnloaded());
}

void TestForm1::ReturnPressesTheFocusedButton_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<int>("infoRequests");
    QTest::addColumn<int>("helpRequests");
    QTest::addColumn<bool>("unloaded");
    // Each key gives the same four rows, eight rows in all; the names only tell Return from Enter.
    for (const auto& [name, key] :
         {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Enter", int(Qt::Key_Enter)}}) {
        QTest::addRow("%s on 5, info", name) << 5 << key << true << 1 << 0 << false;
        QTest::addRow("%s on 10, help", name) << 10 << key << true << 0 << 1 << false;
        QTest::addRow("%s on 0, quit", name) << 0 << key << false << 0 << 0 << true;
        QTest::addRow("%s on 3, hide", name) << 3 << key << false << 0 << 0 << false;
    }
}

// The focused picture button is pressed by Return as by a click, once, whatever button had
// the focus before; there is no default button that Return would press instead.
void TestForm1::ReturnPressesTheFocusedButton() {
    QFETCH(int, index);
    QFETCH(int, key);
    QFETCH(bool, visibleAfter);
    QFETCH(int, infoRequests);
    QFETCH(int, helpRequests);
    QFETCH(bool, unloaded);
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    window.form.activateWindow();
    QSignalSpy info(&window.form, &Form1::InfoRequested);
    QSignalSpy help(&window.form, &Form1::HelpRequested);
    QSignalSpy clicked(window.form.Btn(index), &QPushButton::clicked);
    window.form.Btn(index)->setFocus();
    QVERIFY(window.form.Btn(index)->hasFocus());
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(window.form.Btn(index), Qt::Key(key), modifiers);
    // Exactly one click: a second press through some default button would show up as 2 here.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(window.form.isVisible(), visibleAfter);
    QCOMPARE(info.count(), infoRequests);
    QCOMPARE(help.count(), helpRequests);
    QCOMPARE(window.form.IsUnloaded(), unloaded);
}

// Return with the focus in the host field, the list or a box presses no button; with Ctrl it
// presses none either.
void TestForm1::ReturnElsewhereClicksNothing() {
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    window.form.activateWindow();
    int clicks = 0;
    // One counter for all four buttons, so any press anywhere in this test fails the final
    // comparison.
    for (int index : {kBtnQuit, kBtnHide, kBtnInfo, kBtnHelp})
        connect(window.form.Btn(index), &QPushButton::clicked, [&clicks] { ++clicks; });
    // The two controls have different types, so both are cast to QWidget* to let the braced list
    // deduce a single element type.
    for (QWidget* control : {static_cast<QWidget*>(window.form.ServerNameTB()),
                             static_cast<QWidget*>(window.form.DoPinkChk())}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
    }
    window.form.Btn(kBtnInfo)->setFocus();
    // Ctrl+Return on a focused button must press nothing either.
    QTest::keyClick(window.form.Btn(kBtnInfo), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicks, 0);
    QVERIFY(window.form.isVisible());
    QVERIFY(!window.form.IsUnloaded());
}

void TestForm1::ScreenReadersHearEveryControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // A field is named by the label before it, not by the frame around it.
    QTest::newRow("host field") << "ServerNameTB"
                                << "Host:";
    QTest::newRow("interval list") << "IntervalList"
                                   << "Timing:";
    QTest::newRow("on/off box") << "DoPinkChk"
                                << "Ein / Aus";
    // The design caption holds "&automatisch"; its access key marker must not appear in the spoken
    // name.
    QTest::newRow("autostart box (no access key marker)")
        << "AutoStartChk"
        << "Soll das Tool automatisch aufgerufen werden?";
    // The picture buttons and the banner by their tool tips.
    QTest::newRow("Btn 5") << "Btn 5"
                           << "Info";
    QTest::newRow("Btn 10") << "Btn 10"
                            << "Hilfe";
    QTest::newRow("Btn 0") << "Btn 0"
                           << "Beenden";
    QTest::newRow("Btn 3") << "Btn 3"
                           << "Fenster schließen";
    // Built from BuildConfig::kMakerName, so this name follows the build configuration rather than
    // a fixed literal.
    QTest::newRow("banner") << "Image1"
                            << QStringLiteral("Klicken Sie hier, um noch mehr interessante ") +
                                   QString::fromUtf8(BuildConfig::kMakerName) +
                                   QStringLiteral("-Programme kennenzulernen ...");
    QTest::newRow("statistics frame") << "Frame4"
                                      << "Aktuelle Statistik";
    QTest::newRow("options frame") << "Frame1"
                                   << "Optionen";
    QTest::newRow("host label") << "Text1 2"
                                << "Host:";
    QTest::newRow("timing label") << "Text1 0"
                                  << "Timing:";
    QTest::newRow("unit label") << "Label2"
                                << "min:sek";
}

// What Qt's accessibility interface hands to a screen reader (AT-SPI) as each control's name.
void TestForm1::ScreenReadersHearEveryControl() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Window window;
    QWidget* widget = ControlByName(window.form, control);
    QVERIFY(widget);
    // queryAccessibleInterface returns null when no interface exists for the widget, hence the
    // check before use.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Every control the keyboard can reach says what it is.
void TestForm1::NoFocusableControlIsNameless() {
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    int checked = 0;
    for (QWidget* widget : window.form.findChildren<QWidget*>()) {
        // Only widgets in the form's own window that take Tab focus are checked. Enabled state is
        // not tested, so the disabled autostart box counts here, unlike in the tab order walk.
        if (widget->window() != &window.form || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                 widget->metaObject()->className());
        ++checked;
    }
    QCOMPARE(checked, 8); // the tab chain: 4 buttons, field, list, 2 boxes
}

void TestForm1::QueryUnloadCancelsOnlyTheUsersClose_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("cancel");
    // Only reason 0, the close box, cancels the unload.
    QTest::newRow("0 close box") << 0 << true;
    QTest::newRow("1 Beenden") << 1 << false;
    QTest::newRow("2 session end") << 2 << false;
    QTest::newRow("3 task manager") << 3 << false;
    QTest::newRow("4 other") << 4 << false;
}

void TestForm1::QueryUnloadCancelsOnlyTheUsersClose() {
    QFETCH(int, reason);
    QFETCH(bool, cancel);
    Window window;
    window.form.show();
    bool cancelFlag = false;
    // The flag is passed by reference and set by the form. With reason 0 the window ends hidden
    // although the unload is cancelled; with any other reason the query alone leaves it shown.
    window.form.Form_QueryUnload(cancelFlag, reason);
    QCOMPARE(cancelFlag, cancel);
    QCOMPARE(window.form.isVisible(), !cancel);

    // Asked through Unload, the same reason closes (or not) for real.
    Window fresh;
    fresh.form.show();
    QSignalSpy unloaded(&fresh.form, &Form1::Unloaded);
    // Through Unload the window always ends hidden; Unloaded is raised only when the query did not
    // cancel.
    fresh.form.Unload(reason);
    QCOMPARE(unloaded.count(), cancel ? 0 : 1);
    QVERIFY(!fresh.form.isVisible());
}

void TestForm1::CloseBoxHidesAndTickKeepsRunning() {
    Window window;
    Form1& form = window.form;
    // The hook and the tray icon are set up so the test can check that a close box press leaves
    // both in place.
    window.tray.HookWindow(&form);
    window.tray.AddTrayIcon(0, form.windowIcon(), QStringLiteral("Echolotse"));
    form.show();
    QVERIFY(form.Tick().isActive());
    QCOMPARE(form.Tick().interval(), 1000);

    // close() returns false because the form ignored the close event.
    QVERIFY(!form.close()); // the close box: a close the program did not ask for
    QVERIFY(!form.isVisible());
    QVERIFY(!form.IsUnloaded());
    QVERIFY(form.Tick().isActive());
    QVERIFY(window.tray.Icon());
    QVERIFY(window.tray.IsHooked());

    // A left press on the icon brings it back.
    QCoreApplication::postEvent(&form, new TrayCallbackEvent(kWmUser, 0, kWmLButtonDown));
    QCoreApplication::sendPostedEvents(&form);
    QVERIFY(form.isVisible());
}

void TestForm1::QuitUnloadsTickTrayAndHook() {
    Window window;
    Form1& form = window.form;
    window.tray.HookWindow(&form);
    window.tray.AddTrayIcon(0, form.windowIcon(), QStringLiteral("Echolotse"));
    form.show();
    QSignalSpy unloaded(&form, &Form1::Unloaded);
    // The real quit button, not BtnClick, so the whole click path is covered.
    form.Btn(kBtnQuit)->click();
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(form.IsUnloaded());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Tick().isActive());
    QVERIFY(!window.tray.Icon());
    QVERIFY(!window.tray.IsHooked());
    // A second request finds the window unloaded already.
    form.Unload(kUnloadByProgram);
    QCOMPARE(unloaded.count(), 1);
}

void TestForm1::SessionEndClosesAHiddenWindow() {
    Window window;
    window.form.show();
    // Hidden first: a session end must unload and stop the tick even when the window is not shown.
    window.form.BtnClick(kBtnHide);
    QSignalSpy unloaded(&window.form, &Form1::Unloaded);
    window.form.Unload(kUnloadBySessionEnd);
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!window.form.Tick().isActive());
}

void TestForm1::IntervalListStartsWithoutSelection() {
    Window window;
    ChoiceList& list = window.form.IntervalChoices();
    QSignalSpy selections(&window.form, &Form1::IntervalListClick);
    // No selection until one is set, even after items are added: -1 throughout.
    QCOMPARE(list.SelectedIndex(), -1);
    for (const char* item : {"0:01", "0:02", "0:03"})
        list.AddItem(QString::fromLatin1(item));
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.SelectedIndex(), -1);
    QCOMPARE(selections.count(), 0);

    list.SetSelectedIndex(0); // a stored 0 is a selection too
    QCOMPARE(selections.count(), 1);
    QCOMPARE(list.SelectedIndex(), 0);
    list.SetSelectedIndex(2);
    QCOMPARE(selections.count(), 2);
    // Index 7 is outside the three items, so neither the selection nor the notification count
    // changes.
    list.SetSelectedIndex(7); // not in the list: nothing changes
    QCOMPARE(selections.count(), 2);
    QCOMPARE(list.SelectedIndex(), 2);
}

void TestForm1::BoxesRaiseTheirClickWhenSetByCode() {
    Window window;
    QSignalSpy onOff(&window.form, &Form1::DoPinkChkClick);
    QSignalSpy autoStart(&window.form, &Form1::AutoStartChkClick);
    CheckBoxControl& box = window.form.DoPinkBox();
    // The notification is raised inside SetChecked, so it is counted without any event loop pass.
    box.SetChecked(true);
    QCOMPARE(onOff.count(), 1); // synchronously, inside the call
    QVERIFY(box.IsChecked());
    box.SetChecked(true);
    QCOMPARE(onOff.count(), 1); // no change, no notification
    box.SetChecked(false);
    QCOMPARE(onOff.count(), 2);

    // The marker is stored text that reads back unchanged. Checking the autostart box raises only
    // its own notification; the on/off count stays at 2.
    window.form.AutoStartBox().SetMarker(QStringLiteral("OK"));
    QCOMPARE(window.form.AutoStartBox().Marker(), QStringLiteral("OK"));
    window.form.AutoStartBox().SetChecked(true);
    QCOMPARE(autoStart.count(), 1);
    QCOMPARE(onOff.count(), 2);
}

void TestForm1::HostFieldShowsItsDesignTextAndReportsChanges() {
    Window window;
    TextField& field = window.form.HostField();
    QCOMPARE(field.Text(), QStringLiteral("(kein)"));
    QSignalSpy changes(&window.form, &Form1::ServerNameTBChange);
    field.SetText(QStringLiteral("127.0.0.1"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(field.Text(), QStringLiteral("127.0.0.1"));
    // Typing into the real line edit is reported like SetText, giving a second change.
    QTest::keyClicks(window.form.ServerNameTB(), QStringLiteral("9"));
    QCOMPARE(changes.count(), 2);
}

void TestForm1::StatusBarPanels() {
    Window window;
    window.form.show();
    StatusBar1& bar = window.form.StatusBar();
    QCOMPARE(bar.TimePanel()->width(), 33);
    QCOMPARE(bar.DatePanel()->width(), 60);
    // The text panel gets the rest of the bar, but at least 96 pixels.
    QVERIFY(bar.TextPanel()->width() >= 96);
    QVERIFY(bar.TextPanel()->text().isEmpty());
    QVERIFY(!bar.TimePanel()->text().isEmpty());
    // The date panel's format carries a four-digit year, so it must contain the current year.
    QVERIFY(bar.DatePanel()->text().contains(QString::number(QDate::currentDate().year())));

    // A status text is shown as it is, also with "<" in it, and never widens the window.
    bar.SetText(QStringLiteral("<b>[127.0.0.1] = 3 ms"));
    QCOMPARE(bar.TextPanel()->text(), QStringLiteral("<b>[127.0.0.1] = 3 ms"));
    // Plain text format is why "<b>" shows as characters instead of turning the text bold.
    QCOMPARE(bar.TextPanel()->textFormat(), Qt::PlainText);
    bar.SetText(QString(500, QLatin1Char('x')));
    // Even 500 characters leave the window at its fixed size.
    QCOMPARE(window.form.size(), QSize(595, 352));
}

// The blank at a measurement's start is on screen while the measurement waits: it is painted
// once the measurement has taken longer than kBlankShownAfter. An outcome that arrives before
// that (a quick reply) is painted instead of it, so the panel paints once, not twice, and not
// at all when the outcome is the text already on screen.
void TestForm1::StatusTextIsPaintedByTheNextLoopPass() {
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    StatusBar1& bar = window.form.StatusBar();
    bar.SetText(QStringLiteral("[127.0.0.1] = 3 ms"));
    QTest::qWait(50);
    // The filter returns false, so every paint still happens and is only recorded.
    struct PaintRecorder : QObject {
        QLabel* panel = nullptr;
        QStringList painted; // the panel's text at each paint
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted << panel->text();
            return false;
        }
    } recorder;
    recorder.panel = bar.TextPanel();
    bar.TextPanel()->installEventFilter(&recorder);

    bar.SetText(QString()); // a measurement starts and waits
    // QTRY waits past kBlankShownAfter; exactly one paint, with the blank.
    QTRY_COMPARE(recorder.painted, QStringList{QString()});

    recorder.painted.clear();
    bar.SetText(QString()); // the next one, and its reply at once
    bar.SetText(QStringLiteral("[127.0.0.1] = 4 ms"));
    // The first paint is awaited, then 50 ms more give a second paint time to show up; the list
    // must still hold just the reply.
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QTest::qWait(50);
    QCOMPARE(recorder.painted, QStringList{QStringLiteral("[127.0.0.1] = 4 ms")});

    // The next one replies as quickly with the same time: the text on screen stays as it is,
    // unpainted, also once the blank's time has passed.
    recorder.painted.clear();
    bar.SetText(QString());
    bar.SetText(QStringLiteral("[127.0.0.1] = 4 ms"));
    QCOMPARE(bar.Text(), QStringLiteral("[127.0.0.1] = 4 ms"));
    // Twice the delay, so a blank still pending would have been painted by now.
    QTest::qWait(2 * kBlankShownAfter);
    QCOMPARE(recorder.painted, QStringList());
    QCOMPARE(bar.TextPanel()->text(), QStringLiteral("[127.0.0.1] = 4 ms"));
    bar.TextPanel()->removeEventFilter(&recorder);
}

// A new status text (twice a measurement: the blank, then the outcome) repaints the text panel
// and nothing else: no layout request reaches the status bar or the panel's holder, and no
// panel moves or changes size.
void TestForm1::StatusTextLeavesTheBarsLayoutAlone() {
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    StatusBar1& bar = window.form.StatusBar();
    bar.SetText(QStringLiteral("[127.0.0.1] = 3 ms"));
    QTest::qWait(50);
    struct LayoutCounter : QObject {
        int requests = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest)
                ++requests;
            return false;
        }
    } counter;
    // The holder is the panel's parent widget, the box the text panel must fill.
    QWidget* holder = bar.TextPanel()->parentWidget();
    bar.installEventFilter(&counter);
    holder->installEventFilter(&counter);
    // The geometries are taken before any text changes, so any move or resize shows up in the
    // final comparison.
    const QList<QRect> panels = {bar.TimePanel()->geometry(), bar.DatePanel()->geometry(),
                                 holder->geometry(), bar.TextPanel()->geometry()};
    // Blanks, short and long texts (300 wide letters) alternate, so neither a shrink nor a growth
    // may trigger a layout.
    for (const QString& text :
         {QString(), QStringLiteral("[127.0.0.1] = 0 ms"), QStringLiteral("DNS-Fehler: Name OK?"),
          QString(), QString(300, QLatin1Char('W')), QStringLiteral("x")}) {
        bar.SetText(text);
        QCOMPARE(bar.Text(), text);
        // QTRY because a blank reaches the panel only after kBlankShownAfter.
        QTRY_COMPARE(bar.TextPanel()->text(), text); // a blank after kBlankShownAfter
        // Posted events are flushed so any pending LayoutRequest reaches the counter before the
        // count is checked.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.requests, 0);
    QCOMPARE((QList<QRect>{bar.TimePanel()->geometry(), bar.DatePanel()->geometry(),
                           holder->geometry(), bar.TextPanel()->geometry()}),
             panels);
    // The text panel still fills its place: from the date panel's right to the bar's end.
    QCOMPARE(bar.TextPanel()->size(), holder->size());
    QVERIFY(holder->geometry().left() > bar.DatePanel()->geometry().right());
    bar.removeEventFilter(&counter);
    holder->removeEventFilter(&counter);

    // The panel paints its own background: it looks exactly as with the bar behind it.
    bar.SetText(QStringLiteral("[127.0.0.1] = 0 ms"));
    QVERIFY(bar.TextPanel()->autoFillBackground());
    // The window is grabbed with autofill on and then off; equal images mean the panel's own fill
    // matches the bar behind it.
    const QImage filled = window.form.grab().toImage();
    bar.TextPanel()->setAutoFillBackground(false);
    QCOMPARE(window.form.grab().toImage(), filled);
    // Autofill is restored so the panel is left as the form set it.
    bar.TextPanel()->setAutoFillBackground(true);
}

void TestForm1::PanelFormatsFollowTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("German") << "de_DE"
                            << "HH:mm"
                            << "dd.MM.yyyy";
    QTest::newRow("C") << "C"
                       << "HH:mm"
                       << "yyyy-MM-dd";
    QTest::newRow("British") << "en_GB"
                             << "HH:mm"
                             << "dd/MM/yyyy";
}

void TestForm1::PanelFormatsFollowTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QString, date);
    // ShortTimeFormat and ShortDateFormat return format strings for the locale, not formatted
    // values.
    QCOMPARE(ShortTimeFormat(QLocale(locale)), time);
    QCOMPARE(ShortDateFormat(QLocale(locale)), date);
    // The German date fits its 60-pixel panel with a four-digit year.
    if (locale == "de_DE")
        QCOMPARE(QLocale(locale).toString(QDate(2026, 3, 5), ShortDateFormat(QLocale(locale))),
                 QStringLiteral("05.03.2026"));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestForm1)
#include "test_form1.moc"
