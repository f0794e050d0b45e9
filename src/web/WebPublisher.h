// The web page of a running program (the window's or the headless one): the live stand, fed
// from the ping cycle's outcome listener after the line states have seen the measurement, and
// the site that the metrics server serves beside /metrics. Made, used and destroyed on the
// thread that runs the ping cycle's outcome step; the site then lives on with the server.
#pragma once

#include "LiveStand.h"
#include "WebSite.h"
#include "metrics/MetricsServer.h"
#include "monitor/PingCycle.h"
#include "quality/LineWatch.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class WebPublisher final : public QObject {
    Q_OBJECT
public:
    // What the program says of itself at any moment: the host and whether measuring is on.
    struct Basics {
        QString host;
        bool measuring = false;
    };
    using BasicsSource = std::function<Basics()>;

    // folder: the program's data folder (the logs). line: the line states, fed by a listener
    // added before this one; it must outlive the cycle's listeners.
    WebPublisher(QString folder, PingCycle& cycle, const LineWatch& line, BasicsSource basics,
                 WebSite::PathSource path = nullptr);

    // For MetricsPublisher::Start.
    PageServer Pages() const;
    // Takes host and measuring from the program now (also done every second).
    void Refresh();
    std::shared_ptr<const LiveStand> Stand() const { return stand_; }

private:
    void Measured(const MeasurementOutcome& outcome);
    void Put(StandFigures figures);

    const LineWatch& line_;
    BasicsSource basics_;
    std::shared_ptr<LiveStand> stand_ = std::make_shared<LiveStand>();
    std::shared_ptr<WebSite> site_;
    StandFigures figures_;
    QTimer refresh_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
