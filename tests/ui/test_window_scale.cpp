// The program's windows on a 1280×800 screen at the scale factor this run was started with
// (QT_SCALE_FACTOR 1, 1.5, 2: one CTest run each): every window opens within the screen's free
// area, its smallest size fits there, and every control that takes the keyboard can be brought
// into view (scroll areas scroll to it); the "Strecke" window so with the most hops. The history
// window's heatmap grows with the window and keeps its hour labels in view while its rows scroll.
#include "SilentProbe.h"
#include "TempFolder.h"
#include "ui/Application.h"
#include "ui/HistoryDayView.h"
#include "ui/HistoryWindow.h"
#include "ui/HourHeatmap.h"
#include "ui/InfoFormFreeware.h"
#include "ui/PathWindow.h"
#include "ui/SurfaceView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

QScrollArea* ScrollAreaAround(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            if (area->widget() && area->widget()->isAncestorOf(widget))
                return area;
    return nullptr;
}

// The part of widget that its ancestors up to top leave in view, in top's coordinates.
QRect VisiblePart(QWidget* widget, QWidget* top) {
    QRect part = widget->rect();
    QWidget* child = widget;
    for (QWidget* up = widget->parentWidget(); up && child != top; up = up->parentWidget()) {
        part = QRect(child->mapTo(up, part.topLeft()), part.size()) & up->rect();
        child = up;
    }
    return part;
}

// A path of the most hops, with route changes and earlier routes: the window at its fullest.
PathSnapshot LongPath() {
    PathSnapshot path;
    path.host = QStringLiteral("127.0.0.1");
    path.targetText = path.host;
    path.untilMs = QDateTime::currentMSecsSinceEpoch();
    path.fromMs = path.untilMs - 3'600'000;
    path.rounds = 3600;
    path.verdict = QStringLiteral("Hop 1 beantwortet nur einen Teil der Anfragen; das Ziel ist "
                                  "nicht betroffen");
    for (int hop = 1; hop <= kMaxHops; ++hop) {
        HopRow row;
        row.hop = hop;
        row.addressText = QStringLiteral("10.99.%1.254").arg(hop);
        row.name = QStringLiteral("router-%1.ein-langer-name.example").arg(hop);
        row.sent = 3600;
        row.lastMs = row.meanMs = row.bestMs = row.worstMs = row.jitterMs = 1234.5;
        path.rows.push_back(row);
        path.timelines.push_back(HopTimeline{hop, {}});
    }
    for (int i = 0; i < 6; ++i) {
        path.changes.push_back(
            RouteChange{path.fromMs + i * 60'000, 5, QStringLiteral("a"), QStringLiteral("b")});
        path.routes.push_back(KnownRoute{path.fromMs, path.untilMs, {QStringLiteral("a")}});
    }
    return path;
}

} // namespace

class TestWindowScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.Path().toUtf8());
        QFile ini(folder_.File(QStringLiteral("Echolotse.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n");
        ini.close();
        app_ = std::make_unique<Application>(
            ApplicationSetup{folder_.Path(), std::make_shared<SilentProbe>()});
        app_->Form_Load();
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size() *
                             QGuiApplication::primaryScreen()->devicePixelRatio();
        qInfo("screen %dx%d device pixels, scale %s", screen.width(), screen.height(),
              qgetenv("QT_SCALE_FACTOR").constData());
        QCOMPARE(screen, QSize(1280, 800));
    }
    void cleanupTestCase() { app_.reset(); }

    void windowFitsAndReachesEveryControl_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("Hauptfenster") << "main";
        QTest::newRow("Verlauf") << "history";
        QTest::newRow("Strecke, 30 hops") << "path";
    }
    void windowFitsAndReachesEveryControl() {
        QFETCH(QString, window);
        QWidget* top = Open(window);
        QVERIFY(top);
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QTest::qWait(400); // the history window fits itself again once its frame is known
        const QRect area = top->screen()->availableGeometry();
        QVERIFY2(area.contains(top->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                .arg(window)
                                .arg(top->frameGeometry().x())
                                .arg(top->frameGeometry().y())
                                .arg(top->frameGeometry().width())
                                .arg(top->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        const QSize least = top->minimumSize().expandedTo(top->minimumSizeHint());
        QVERIFY2(least.width() <= area.width() && least.height() <= area.height(),
                 qPrintable(
                     QStringLiteral("smallest size %1x%2").arg(least.width()).arg(least.height())));
        for (QWidget* control : top->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(top) ||
                !control->isEnabled())
                continue;
            if (QScrollArea* scroll = ScrollAreaAround(control))
                scroll->ensureWidgetVisible(control, 0, 0);
            const QRect inWindow(control->mapTo(top, QPoint(0, 0)), control->size());
            QVERIFY2(!VisiblePart(control, top).isEmpty(),
                     qPrintable(control->metaObject()->className() + QStringLiteral(" ") +
                                control->accessibleName() +
                                QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                    .arg(inWindow.x())
                                    .arg(inWindow.y())
                                    .arg(inWindow.width())
                                    .arg(inWindow.height())
                                    .arg(top->width())
                                    .arg(top->height())));
        }
    }

    // Made larger, the history window gives the room to its chart and heatmap; the heatmap's
    // hour labels stay at the top of the part in view while a year's rows scroll.
    void historyWindowGrowsAndKeepsItsHeader() {
        auto* window = static_cast<HistoryWindow*>(Open(QStringLiteral("history")));
        QVERIFY(window);
        const QRect area = window->screen()->availableGeometry();
        window->resize(area.width() / 2, area.height() / 2);
        QTRY_VERIFY(window->width() <= area.width() / 2 + 1);
        const int smallHeatmap = window->Heatmap().width();
        const int smallChart = window->DayView().CanvasView()->width();
        window->resize(area.size() - QSize(20, 40));
        // Where the screen has room beyond the contents' own smallest size, they take it.
        if (area.width() > 1000) {
            QTRY_VERIFY(window->Heatmap().width() > smallHeatmap);
            QTRY_VERIFY(window->DayView().CanvasView()->width() > smallChart);
        }

        window->SetRangeDays(365);
        QTRY_VERIFY(window->Heatmap().height() >= 2 * 365);
        QScrollArea* scroll = ScrollAreaAround(&window->Heatmap());
        QVERIFY(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(window->Heatmap().y() < -50);
        // The band just below the part's top edge is the hour labels' background, not cells.
        const QImage shown = window->Heatmap().grab().toImage();
        const int top = -window->Heatmap().y();
        const QRect firstCell = window->Heatmap().CellRect(0, 0);
        const QColor band = shown.pixelColor(firstCell.center().x(), top + 2);
        QCOMPARE(band, window->Heatmap().palette().color(QPalette::Window));
        window->SetRangeDays(kDefaultHistoryRange);
    }

private:
    QWidget* Open(const QString& window) {
        if (window == "main")
            return &app_->MainWindow();
        if (window == "history") {
            app_->History().Open();
            return app_->History().Window();
        }
        if (window == "path") {
            app_->PathWindows().Open();
            emit app_->Path().Changed(LongPath());
            return app_->PathWindows().Window();
        }
        app_->InfoDialog().ShowInfoDialog();
        return app_->InfoDialog().Dialog();
    }

    TempFolder config_;
    TempFolder folder_;
    std::unique_ptr<Application> app_;
};

// The offscreen screen is made 1280×800 device pixels before the application starts.
int main(int argc, char** argv) {
    QTemporaryDir configFolder;
    const QString config = configFolder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [{"name": "S", "x": 0, "y": 0, "width": 1280, "height": 800,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestWindowScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_scale.moc"
