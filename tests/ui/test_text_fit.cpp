// Every text of the main window and the info dialog fits the room its control gives it: each
// visible control's text, every item of the interval list, the status bar's time and date, the
// dialog's body and button captions, measured in the font the control actually draws with,
// against the room the control's style leaves for the text (the style's sub-rectangles, the
// label's contents), with the designed geometry unchanged.
#include "FakeClock.h"
#include "common/ProfileSettings.h"
#include "monitor/MonitorState.h"
#include "results/DayChart.h"
#include "system/LoadSettings.h"
#include "ui/Form1.h"
#include "ui/InfoFormFreeware.h"
#include "ui/NI_Private.h"
#include "ui/PanelFormats.h"
#include "ui/StatusBar1.h"
#include "ui/WrappingButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

class NoOpener final : public DocumentOpener {
public:
    void OpenDocument(const QString&) override {}
};

// The style options a control paints with: its own initStyleOption, which is protected.
struct ComboAccess : QComboBox {
    using QComboBox::initStyleOption;
};
struct CheckAccess : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct LineEditAccess : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct GroupAccess : QGroupBox {
    using QGroupBox::initStyleOption;
};

QStyleOptionComboBox ComboOption(const QComboBox& combo) {
    QStyleOptionComboBox option;
    void (QComboBox::*init)(QStyleOptionComboBox*) const = &ComboAccess::initStyleOption;
    (combo.*init)(&option);
    return option;
}

// A text without its access key marker, as it is drawn.
QString Drawn(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// What a control needs and what it is given, in pixels.
struct Fit {
    QRect room;
    QSize needed;
    QString font; // the family actually used, for the report
};

Fit LabelFit(const QLabel& label, const QString& text) {
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics = label.fontMetrics();
    QSize needed;
    if (label.wordWrap())
        needed = metrics.boundingRect(room, int(label.alignment()) | Qt::TextWordWrap, text).size();
    else
        needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    return {room, needed, QFontInfo(label.font()).family()};
}

Fit ComboItemFit(const QComboBox& combo, int item) {
    QStyleOptionComboBox option = ComboOption(combo);
    option.currentText = combo.itemText(item);
    // The style draws the label one pixel inside the edit field on each side.
    const QRect room =
        combo.style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
            .adjusted(1, 0, -1, 0);
    const QFontMetrics metrics = combo.fontMetrics();
    return {room, QSize(metrics.horizontalAdvance(option.currentText), metrics.height()),
            QFontInfo(combo.font()).family()};
}

Fit CheckBoxFit(const QCheckBox& box) {
    QStyleOptionButton option;
    void (QCheckBox::*init)(QStyleOptionButton*) const = &CheckAccess::initStyleOption;
    (box.*init)(&option);
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const QFontMetrics metrics = box.fontMetrics();
    return {room, QSize(metrics.horizontalAdvance(Drawn(box.text())), metrics.height()),
            QFontInfo(box.font()).family()};
}

Fit LineEditFit(const QLineEdit& field, const QString& text) {
    QStyleOptionFrame option;
    void (QLineEdit::*init)(QStyleOptionFrame*) const = &LineEditAccess::initStyleOption;
    (field.*init)(&option);
    // The field keeps two pixels free on each side of its text.
    const QRect room = field.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                           .marginsRemoved(field.textMargins())
                           .adjusted(2, 0, -2, 0);
    const QFontMetrics metrics = field.fontMetrics();
    return {room, QSize(metrics.horizontalAdvance(text), metrics.height()),
            QFontInfo(field.font()).family()};
}

Fit GroupTitleFit(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    void (QGroupBox::*init)(QStyleOptionGroupBox*) const = &GroupAccess::initStyleOption;
    (box.*init)(&option);
    // The style sizes the title's rectangle to the text, but never beyond the frame.
    const QRect room =
        box.style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box)
            .intersected(box.rect());
    const QFontMetrics metrics = box.fontMetrics();
    return {room, QSize(metrics.horizontalAdvance(box.title()), metrics.height()),
            QFontInfo(box.font()).family()};
}

Fit ButtonCaptionFit(const WrappingButton& button) {
    const QRect room = button.CaptionArea();
    const QFont font = button.CaptionFont();
    const QSize needed =
        QFontMetrics(font)
            .boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                          button.text())
            .size();
    return {room, needed, QFontInfo(font).family()};
}

// The widest time and date the status bar shows in this locale (all digits are measured, so
// the widest digit of the font counts).
QString WidestTime(const QFontMetrics& metrics) {
    const QLocale locale;
    QString widest;
    for (int hour = 0; hour < 24; ++hour)
        for (int minute = 0; minute < 60; ++minute) {
            const QString text = locale.toString(QTime(hour, minute), ShortTimeFormat(locale));
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                widest = text;
        }
    return widest;
}

QString WidestDate(const QFontMetrics& metrics) {
    const QLocale locale;
    QString widest;
    for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1))
        for (int year : {2026, 2088, 2099}) {
            const QString text =
                locale.toString(QDate(year, day.month(), day.day()), ShortDateFormat(locale));
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                widest = text;
        }
    return widest;
}

QLabel* StatusPanel(StatusBar1& bar, int number) {
    // The panels in their order from left to right: time, date, text.
    QList<QLabel*> panels = bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(panels.begin(), panels.end(),
              [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
    return panels.value(number - 1);
}

// The main window with its interval list filled as at start, and the info dialog, both shown.
struct Windows {
    QTemporaryDir folder;
    DayChartSurfaces surfaces;
    TrayModule tray;
    Form1 form{surfaces.labelFrame, surfaces.canvas, tray};
    MonitorState state;
    ProfileSettings profile;
    FakeClock clock;
    NoOpener opener;
    std::unique_ptr<InfoFormFreeware> dialog;

    Windows() {
        LoadSettings(state, form.IntervalChoices(), form.HostField(), profile,
                     folder.filePath(QStringLiteral("Echolotse.ini")));
        form.show();
        dialog = std::make_unique<InfoFormFreeware>(opener, clock);
        dialog->show();
    }
};

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void TextFitsItsRoom_data();
    void TextFitsItsRoom();
    void ClockPanelsShowTheirWholeText_data();
    void ClockPanelsShowTheirWholeText();
    void WindowsDrawInTheirDesignFonts_data();
    void WindowsDrawInTheirDesignFonts();

private:
    std::unique_ptr<Windows> windows_;
    Windows& Shown() {
        if (!windows_)
            windows_ = std::make_unique<Windows>();
        return *windows_;
    }
};

void TestTextFit::TextFitsItsRoom_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("item");
    const char* controls[] = {"Text1 2",      "Text1 0", "Label2",     "DoPinkChk",  "Frame4",
                              "ServerNameTB", "host",    "time panel", "date panel", "Label 0",
                              "Btn 4",        "Btn 0",   "Btn 1",      "Btn 3"};
    for (const char* control : controls)
        QTest::newRow(control) << QString::fromLatin1(control) << -1;
    for (int item = 0; item < kIntervalCount; ++item)
        QTest::addRow("IntervalList item %d", item) << QStringLiteral("IntervalList") << item;
}

void TestTextFit::TextFitsItsRoom() {
    QFETCH(QString, control);
    QFETCH(int, item);
    Windows& windows = Shown();
    Form1& form = windows.form;
    InfoFormFreeware& dialog = *windows.dialog;
    Fit fit;
    QString text;
    if (control == "Text1 2" || control == "Text1 0" || control == "Label2") {
        QLabel* label =
            control == "Label2" ? form.Label2() : form.Text1(control.back() == '2' ? 2 : 0);
        text = label->text();
        fit = LabelFit(*label, text);
    } else if (control == "DoPinkChk") {
        text = form.DoPinkChk()->text();
        fit = CheckBoxFit(*form.DoPinkChk());
    } else if (control == "Frame4") {
        text = form.Frame4()->title();
        fit = GroupTitleFit(*form.Frame4());
    } else if (control == "ServerNameTB") {
        text = QStringLiteral("(kein)");
        fit = LineEditFit(*form.ServerNameTB(), text);
    } else if (control == "host") {
        // The host LoadSettings puts in the field when none is stored.
        text = QString::fromLatin1(kPlaceholderHostName);
        fit = LineEditFit(*form.ServerNameTB(), text);
    } else if (control == "time panel" || control == "date panel") {
        QLabel* panel = StatusPanel(form.StatusBar(), control == "time panel" ? 1 : 2);
        QVERIFY(panel);
        text = control == "time panel" ? WidestTime(panel->fontMetrics())
                                       : WidestDate(panel->fontMetrics());
        fit = LabelFit(*panel, text);
    } else if (control == "IntervalList") {
        QCOMPARE(form.IntervalList()->count(), kIntervalCount);
        text = form.IntervalList()->itemText(item);
        fit = ComboItemFit(*form.IntervalList(), item);
    } else if (control == "Label 0") {
        text = dialog.Label0()->text();
        fit = LabelFit(*dialog.Label0(), text);
    } else if (control.startsWith("Btn ")) {
        auto* button = qobject_cast<WrappingButton*>(dialog.Btn(control.mid(4).toInt()));
        QVERIFY(button);
        text = button->text();
        fit = ButtonCaptionFit(*button);
        // A caption longer than its button has room for is drawn smaller (down to 6 pt) and
        // wrapped; it is measured in that font.
    }
    QVERIFY2(!text.isEmpty(), "no text to measure");
    const QString report = QStringLiteral("\"%1\" in %2 needs %3 x %4 px, the style leaves %5 x %6")
                               .arg(text.left(40), fit.font)
                               .arg(fit.needed.width())
                               .arg(fit.needed.height())
                               .arg(fit.room.width())
                               .arg(fit.room.height());
    QVERIFY2(fit.needed.width() <= fit.room.width(), qPrintable(report));
    QVERIFY2(fit.needed.height() <= fit.room.height(), qPrintable(report));
}

// The locales a user may run the program under, each with both clock panels: the widest time
// and date that locale's formats give fit the panel (under en_US "7:55 PM" did not).
void TestTextFit::ClockPanelsShowTheirWholeText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("panel");
    for (const char* locale : {"de_DE", "en_US", "C", "en_GB", "fr_FR"})
        for (int panel : {1, 2})
            QTest::addRow("%s %s", locale, panel == 1 ? "time" : "date")
                << QString::fromLatin1(locale) << panel;
}

void TestTextFit::ClockPanelsShowTheirWholeText() {
    QFETCH(QString, locale);
    QFETCH(int, panel);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    QLabel* label = StatusPanel(Shown().form.StatusBar(), panel);
    QVERIFY(label);
    const QString text =
        panel == 1 ? WidestTime(label->fontMetrics()) : WidestDate(label->fontMetrics());
    const Fit fit = LabelFit(*label, text);
    QLocale::setDefault(before);
    const QString report = QStringLiteral("\"%1\" needs %2 px, the panel leaves %3")
                               .arg(text)
                               .arg(fit.needed.width())
                               .arg(fit.room.width());
    QVERIFY2(fit.needed.width() <= fit.room.width(), qPrintable(report));
}

void TestTextFit::WindowsDrawInTheirDesignFonts_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "Form1";
    QTest::newRow("info dialog body") << "Label 0";
}

// The font measured above is the one the windows draw with, and it is the design font or its
// metric twin (Liberation Sans, installed with the test packages), not a fallback of fontconfig.
void TestTextFit::WindowsDrawInTheirDesignFonts() {
    QFETCH(QString, window);
    Windows& windows = Shown();
    QWidget* widget =
        window == "Form1" ? static_cast<QWidget*>(windows.form.Label2()) : windows.dialog->Label0();
    const QString family = QFontInfo(widget->font()).family();
    const QStringList design = {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans")};
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QSKIP("Liberation Sans is not installed (fonts-liberation, scripts/install-deps.sh test)");
    QVERIFY2(design.contains(family), qPrintable(family));
    // Every control of the window draws in the window's font (none falls back to another).
    QWidget* top = widget->window();
    for (QWidget* child : top->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(top))
            continue;
        QVERIFY2(design.contains(QFontInfo(child->font()).family()),
                 qPrintable(child->metaObject()->className() + QStringLiteral(": ") +
                            QFontInfo(child->font()).family()));
    }
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestTextFit)
#include "test_text_fit.moc"
