// The about box on the offscreen platform: its layout, texts, keyboard behaviour, the
// targets its buttons open, the one-instance rule and its end.
#include "BuildConfig.h"
#include "FakeClock.h"
#include "system/DialogPlacement.h"
#include "system/SupportMail.h"
#include "ui/BannerPicture.h"
#include "ui/InfoDialogLauncher.h"
#include "ui/InfoFormFreeware.h"
#include "ui/WrappingButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Records each target handed to it instead of opening anything, so tests can compare the requests
// against the expected site, about page or mail target.
class RecordingOpener final : public DocumentOpener {
public:
    // Targets in call order; init clears the list before every test function.
    QStringList targets;
    void OpenDocument(const QString& target) override { targets << target; }
};

// Expected captions, tool tips and targets are built from BuildConfig, so they follow the build's
// maker settings rather than fixed strings.
const QString kSite = QString::fromUtf8(BuildConfig::kMakerSite);
const QString kAbout = QString::fromUtf8(BuildConfig::kMakerAbout);
const QString kMaker = QString::fromUtf8(BuildConfig::kMakerName);

} // namespace

// Each test function gets a fresh launcher from init and loses it in cleanup, so a dialog left
// open by one test is torn down before the next starts.
class TestInfoDialog : public QObject {
    Q_OBJECT

    RecordingOpener opener_;
    FakeClock clock_;
    // Held by pointer so cleanup and launcherEndsOpenDialog can destroy the launcher, and with it
    // any dialog it still has open.
    std::unique_ptr<InfoDialogLauncher> launcher_;

    // Keyboard tests need the focus inside the dialog, so it is made the active window before
    // being returned; if it does not become active in time the result is nullptr, which the
    // caller's QVERIFY turns into a failure.
    InfoFormFreeware* ShowActive() {
        launcher_->ShowInfoDialog();
        InfoFormFreeware* dialog = launcher_->Dialog();
        if (dialog) {
            QApplication::setActiveWindow(dialog);
            if (!QTest::qWaitForWindowActive(dialog))
                return nullptr;
        }
        return dialog;
    }

private slots:
    void init() {
        opener_.targets.clear();
        clock_.now = QDateTime(QDate(2031, 5, 17), QTime(9, 30));
        // Built after the opener and clock are reset, so the new launcher starts from the cleared
        // state.
        launcher_ = std::make_unique<InfoDialogLauncher>(opener_, clock_);
    }
    void cleanup() { launcher_.reset(); }

    void windowProperties() {
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Info \u00fcber Echolotse"));
        // Size, minimum and maximum are the same, so the dialog cannot be resized at all.
        QCOMPARE(dialog->size(), QSize(626, 424));
        QCOMPARE(dialog->minimumSize(), QSize(626, 424));
        QCOMPARE(dialog->maximumSize(), QSize(626, 424));
        // Non-modal and without a parent, so the rest of the program stays usable while the box is
        // open.
        QVERIFY(!dialog->isModal());
        QVERIFY(!dialog->parentWidget());
        const Qt::WindowFlags flags = dialog->windowFlags();
        QCOMPARE(dialog->windowType(), Qt::Tool); // no taskbar entry
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // WA_DeleteOnClose is what lets closeBoxDestroys and oneInstance see their QPointer become
        // null after closing.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        // Its own icon, the speech bubble.
        const QImage icon = dialog->windowIcon().pixmap(32, 32).toImage();
        QVERIFY(!icon.isNull());
        // Compares pixels against the resource at the same 32 x 32 size, so any other icon fails,
        // not only a missing one.
        QCOMPARE(icon, QIcon(QStringLiteral(":/info/info.svg")).pixmap(32, 32).toImage());
        // Centred with its outer size on the 800 x 600 offscreen screen.
        QTRY_COMPARE(dialog->frameGeometry().topLeft(),
                     DialogPlacement(dialog->screen()->geometry(), dialog->frameGeometry().size()));
        // Guards against the case where the placement and the frame both sit at the origin, which
        // the comparison above would also accept.
        QVERIFY(dialog->frameGeometry().topLeft() != QPoint(0, 0));
    }

    // Rows follow the tab order 4, 0, 1, 3. All buttons share y 380 and height 37, and each left
    // edge is the previous one plus its width plus 5, e.g. 76 + 85 + 5 = 166 and 166 + 105 + 5 =
    // 276; Btn 3's right edge is 546 + 75 = 621.
    void controls_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        // Shared tool-tip prefix; the two web buttons append their own target to it.
        const QString browser = QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel ");
        QTest::newRow("Btn 4") << 4 << QRect(76, 380, 85, 37)
                               << QStringLiteral("&Wer ist %1?").arg(kMaker) << browser + kAbout;
        QTest::newRow("Btn 0") << 0 << QRect(166, 380, 105, 37)
                               << QStringLiteral("&Mail an %1 schreiben").arg(kMaker)
                               << QStringLiteral(
                                      "... startet Ihr E-Mail-Programm f\u00fcr eine Nachricht "
                                      "an mich");
        QTest::newRow("Btn 1") << 1 << QRect(276, 380, 113, 37)
                               << QStringLiteral("Die Startseite von &%1 \u00f6ffnen").arg(kMaker)
                               << browser + kSite;
        QTest::newRow("Btn 3") << 3 << QRect(546, 380, 75, 37)
                               << QStringLiteral("Fenster &schliessen")
                               << QStringLiteral("... bringt Sie zur\u00fcck zum Programm");
    }

    void controls() {
        QFETCH(int, index);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        launcher_->ShowInfoDialog();
        QPushButton* button = launcher_->Dialog()->Btn(index);
        QVERIFY(button);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), toolTip);
        // Neither default nor auto-default, which is why Return presses only the focused button in
        // returnPressesTheFocusedButton.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // The caption, wrapped and if need be in a smaller font, fits the button.
        auto* wrapping = qobject_cast<WrappingButton*>(button);
        QVERIFY(wrapping);
        // The text is measured in the button's content area, inside its frame, with the caption
        // font WrappingButton chose and the same wrap and mnemonic flags used for drawing, so the
        // bounding rectangle matches what is painted; the caption names the failing row.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect area =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect needed =
            QFontMetrics(wrapping->CaptionFont())
                .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                              caption);
        QVERIFY2(area.contains(needed), qPrintable(caption));
    }

    void bannerAndBody() {
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        BannerPicture* banner = dialog->Image1();
        // The banner ends at 6 + 61 = 67 and the body starts at 76; the body runs from y 8 to 369,
        // above the buttons at 380.
        QCOMPARE(banner->geometry(), QRect(6, 8, 61, 409));
        QCOMPARE(banner->toolTip(), QStringLiteral("Klicken Sie hier, um noch mehr interessante ") +
                                        kMaker + QStringLiteral("-Programme kennenzulernen ..."));
        // Either a custom bitmap cursor or the pointing hand is accepted.
        QVERIFY(banner->cursor().shape() == Qt::BitmapCursor ||
                banner->cursor().shape() == Qt::PointingHandCursor);
        // The picture is drawn over the whole control: opaque sea blue at its top.
        const QImage picture = banner->grab().toImage();
        QCOMPARE(picture.size(), QSize(61, 409));
        // Samples the middle column of the 61-pixel-wide picture near its top; blue must exceed
        // red by more than 40 and alpha must be full.
        const QColor top = picture.pixelColor(30, 5);
        QVERIFY2(top.blue() > top.red() + 40 && top.alpha() == 255, qPrintable(top.name()));

        QLabel* body = dialog->Label0();
        QCOMPARE(body->geometry(), QRect(76, 8, 541, 361));
        // Plain text, so the label shows its characters as they are instead of reading them as
        // rich text.
        QCOMPARE(body->textFormat(), Qt::PlainText);
        QVERIFY(body->wordWrap());
        QCOMPARE(body->font().pointSizeF(), 9.75);
        // Paragraphs are separated by a blank line; paragraph 2 must be a single line, so only
        // word wrap lays it out.
        const QStringList paragraphs = body->text().split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs[0],
                 QStringLiteral("Echolotse (V1.0 A) \u2013 Die Erreichbarkeit Ihrer Homepage "
                                "messen ..."));
        // The year comes from clock_, set in init.
        QCOMPARE(paragraphs[1], QStringLiteral("Copyright \u00a9 2031 ") + kMaker);
        QVERIFY(paragraphs[2].contains(QStringLiteral("Freeware")));
        QVERIFY(!paragraphs[2].contains(QLatin1Char('\n')));
        QCOMPARE(paragraphs[3],
                 QStringLiteral("Verbesserungsvorschl\u00e4ge sind mir immer gern willkommen. "
                                "Weitere interessante Tools und Infos finden Sie auf meiner "
                                "Web-Site unter ") +
                     kSite.toUpper());
        // The whole text is visible in the label.
        QVERIFY(body->heightForWidth(body->width()) <= body->height());
    }

    void focusAndTabOrder() {
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        // Btn 4 gets the first focus; Tab then walks 0, 1, 3 and wraps back to 4.
        QCOMPARE(QApplication::focusWidget(), dialog->Btn(4));
        for (int index : {0, 1, 3, 4}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog->Btn(index));
        }
    }

    // No cancel button: Esc neither closes nor clicks, with the focus on any button.
    void escapeDoesNothing() {
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        for (int index : {4, 0, 1, 3}) {
            dialog->Btn(index)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Lets a close posted by the key run before the checks, so a delayed close would still
            // be caught.
            QApplication::processEvents();
            QVERIFY(launcher_->IsOpen());
            QVERIFY(dialog->isVisible());
        }
        // Esc must not trigger any button's target either.
        QCOMPARE(opener_.targets, QStringList());
    }

    void returnPressesTheFocusedButton_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target"); // empty: the dialog closes
        for (const auto& [name, key] :
             {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Enter", int(Qt::Key_Enter)}}) {
            QTest::addRow("%s on Btn 4", name) << 4 << key << kAbout;
            // SupportMailTarget supplies the expected mail target; mailTargetEncodedOnce checks
            // its encoding.
            QTest::addRow("%s on Btn 0", name) << 0 << key << SupportMailTarget();
            QTest::addRow("%s on Btn 1", name) << 1 << key << kSite;
            QTest::addRow("%s on Btn 3", name) << 3 << key << QString();
        }
    }

    // No default button: Return (or Enter) presses the button that has the focus, once, and
    // no other.
    void returnPressesTheFocusedButton() {
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(QString, target);
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        // The spy exists before the key press, so a Closed sent during the press is counted.
        QSignalSpy closed(launcher_.get(), &InfoDialogLauncher::Closed);
        dialog->Btn(index)->setFocus();
        QCOMPARE(QApplication::focusWidget(), dialog->Btn(index));
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(dialog->Btn(index), Qt::Key(key), modifiers);
        if (target.isEmpty()) {
            // Closing can finish only after queued events run, so the count is polled.
            QTRY_COMPARE(closed.count(), 1);
            QCOMPARE(opener_.targets, QStringList());
        } else {
            // Exactly one entry: the button was pressed once, not also by some other route.
            QCOMPARE(opener_.targets, QStringList{target});
            QVERIFY(launcher_->IsOpen());
            QCOMPARE(closed.count(), 0);
        }
    }

    // Screen readers hear each control by its visible text, the banner by its tool tip.
    void accessibleNames_data() {
        // -1 selects the banner instead of a button.
        QTest::addColumn<int>("index"); // -1: the banner
        QTest::addColumn<QString>("name");
        // The names have no '&': the mnemonic marker of each caption is not part of what is
        // spoken.
        QTest::newRow("Btn 4") << 4 << QStringLiteral("Wer ist %1?").arg(kMaker);
        QTest::newRow("Btn 0") << 0 << QStringLiteral("Mail an %1 schreiben").arg(kMaker);
        QTest::newRow("Btn 1") << 1
                               << QStringLiteral("Die Startseite von %1 \u00f6ffnen").arg(kMaker);
        QTest::newRow("Btn 3") << 3 << QStringLiteral("Fenster schliessen");
        QTest::newRow("banner") << -1
                                << QStringLiteral("Klicken Sie hier, um noch mehr interessante ") +
                                       kMaker + QStringLiteral("-Programme kennenzulernen ...");
    }

    void accessibleNames() {
        QFETCH(int, index);
        QFETCH(QString, name);
        launcher_->ShowInfoDialog();
        InfoFormFreeware* dialog = launcher_->Dialog();
        QVERIFY(dialog);
        // Both sides are cast to QWidget so the conditional has one type.
        QWidget* widget = index < 0 ? static_cast<QWidget*>(dialog->Image1())
                                    : static_cast<QWidget*>(dialog->Btn(index));
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void clicksOpenTargets_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("target");
        QTest::newRow("Btn 4") << 4 << kAbout;
        QTest::newRow("Btn 0") << 0 << SupportMailTarget();
        QTest::newRow("Btn 1") << 1 << kSite;
        // The banner opens the same site as Btn 1; Btn 3 is absent because it closes the dialog
        // instead of opening a target.
        QTest::newRow("banner") << -1 << kSite;
    }

    void clicksOpenTargets() {
        QFETCH(int, index);
        QFETCH(QString, target);
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        if (index < 0)
            QTest::mouseClick(dialog->Image1(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->Btn(index), Qt::LeftButton);
        QCOMPARE(opener_.targets, QStringList{target});
        // Opening a target leaves the dialog open.
        QVERIFY(launcher_->IsOpen());
    }

    void mailTargetEncodedOnce() {
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->Btn(0), Qt::LeftButton);
        QCOMPARE(opener_.targets.size(), 1);
        const QString target = opener_.targets.first();
        // The subject is percent-encoded: spaces as %20 and the parentheses as %28 and %29.
        QVERIFY2(target.startsWith(QStringLiteral("mailto:") +
                                   QString::fromUtf8(BuildConfig::kMakerMail) +
                                   QStringLiteral("?subject=Echolotse%20%28V1.0%20A%29%20unter%"
                                                  "20Linux%20")),
                 qPrintable(target));
        // A second encoding of %20 turns its '%' into %25, giving %2520, so the absence of that
        // sequence shows the subject was encoded only once.
        QVERIFY(!target.contains(QStringLiteral("%2520")));
    }

    void accessKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target"); // empty: the dialog closes
        QTest::newRow("Alt+W") << int(Qt::Key_W) << kAbout;
        QTest::newRow("Alt+M") << int(Qt::Key_M) << SupportMailTarget();
        // Btn 1's caption puts '&' before %1, so its access key is the first letter of kMaker;
        // this row expects that letter to be L.
        QTest::newRow("Alt+L (the maker's initial)") << int(Qt::Key_L) << kSite;
        QTest::newRow("Alt+S") << int(Qt::Key_S) << QString();
    }

    void accessKeys() {
        QFETCH(int, key);
        QFETCH(QString, target);
        InfoFormFreeware* dialog = ShowActive();
        QVERIFY(dialog);
        QSignalSpy closed(launcher_.get(), &InfoDialogLauncher::Closed);
        // Sent to the dialog, not to a button; the button is found by its mnemonic.
        QTest::keyClick(dialog, Qt::Key(key), Qt::AltModifier);
        if (target.isEmpty()) {
            QTRY_COMPARE(closed.count(), 1);
            QCOMPARE(opener_.targets, QStringList());
        } else {
            QTRY_COMPARE(opener_.targets, QStringList{target}); // access keys click delayed
        }
    }

    // Whoever hears Closed (the program deciding whether to end) already sees no dialog.
    void closedArrivesWithTheDialogGone() {
        launcher_->ShowInfoDialog();
        // Starts true, so a handler that never runs makes the check fail.
        bool openWhenClosed = true;
        // The lambda reads IsOpen at the moment Closed is emitted, which is what the test is
        // about.
        connect(launcher_.get(), &InfoDialogLauncher::Closed, this,
                [&] { openWhenClosed = launcher_->IsOpen(); });
        QSignalSpy closed(launcher_.get(), &InfoDialogLauncher::Closed);
        launcher_->Dialog()->close();
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!openWhenClosed);
    }

    void unknownIndexDoesNothing() {
        launcher_->ShowInfoDialog();
        // Indices 2 and 5 are outside the four button indices used here; clicking them must
        // neither open anything nor close the dialog.
        launcher_->Dialog()->BtnClick(2);
        launcher_->Dialog()->BtnClick(5);
        QCOMPARE(opener_.targets, QStringList());
        QVERIFY(launcher_->IsOpen());
    }

    // A second ShowInfoDialog brings up the same dialog as it was built; after closing, the
    // next one is built anew.
    void oneInstance() {
        QSignalSpy closed(launcher_.get(), &InfoDialogLauncher::Closed);
        launcher_->ShowInfoDialog();
        QPointer<InfoFormFreeware> first = launcher_->Dialog();
        QVERIFY(first);
        QTRY_VERIFY(first->isVisible());
        // Moving and hiding make reuse visible: a reused dialog keeps position 3, 4 and is shown
        // again, while a rebuilt one would be placed anew.
        first->move(3, 4);
        first->hide(); // e.g. behind other windows or minimised by the window manager
        // The reused dialog still says 2031 because its text was set when it was built; the one
        // rebuilt at 374 says 2032.
        clock_.now = QDateTime(QDate(2032, 1, 1), QTime(0, 0));

        launcher_->ShowInfoDialog();
        QCOMPARE(launcher_->Dialog(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->pos(), QPoint(3, 4));
        QVERIFY(first->Label0()->text().contains(QStringLiteral("\u00a9 2031 ")));
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Exactly one top-level window of the dialog's class, so the second call created no copy.
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](const QWidget* w) {
                                   return qobject_cast<const InfoFormFreeware*>(w) != nullptr;
                               }),
                 1);

        QTest::mouseClick(first->Btn(3), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!launcher_->IsOpen());

        launcher_->ShowInfoDialog();
        QVERIFY(launcher_->Dialog());
        // A fresh build reads the clock again, hence 2032.
        QVERIFY(launcher_->Dialog()->Label0()->text().contains(QStringLiteral("\u00a9 2032 ")));
    }

    // A minimised dialog comes back normal and in front at the next Info click.
    void minimisedDialogComesBackNormal() {
        launcher_->ShowInfoDialog();
        QPointer<InfoFormFreeware> dialog = launcher_->Dialog();
        dialog->showMinimized();
        QVERIFY(dialog->isMinimized());
        launcher_->ShowInfoDialog();
        QCOMPARE(launcher_->Dialog(), dialog.data());
        QVERIFY(!dialog->isMinimized());
        QVERIFY(dialog->isVisible());
        // Polled because activation reaches the window only after event processing.
        QTRY_VERIFY(dialog->isActiveWindow());
    }

    void closeBoxDestroys() {
        QSignalSpy closed(launcher_.get(), &InfoDialogLauncher::Closed);
        launcher_->ShowInfoDialog();
        QPointer<InfoFormFreeware> dialog = launcher_->Dialog();
        // close returns true when the close was accepted.
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!launcher_->IsOpen());
    }

    void launcherEndsOpenDialog() {
        launcher_->ShowInfoDialog();
        QPointer<InfoFormFreeware> dialog = launcher_->Dialog();
        launcher_.reset();
        // Checked without waiting, so the dialog is gone as soon as the launcher's reset returns.
        QVERIFY(dialog.isNull());
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestInfoDialog)
#include "test_info_dialog.moc"
