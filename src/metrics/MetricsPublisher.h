// The metrics page of a running program: when the settings ask for it, a board fed with every
// finished measurement and a server that serves it. Made once the settings path is known,
// on the thread that runs the ping cycle's outcome step.
#pragma once

#include "MetricsBoard.h"
#include "MetricsOptions.h"
#include "MetricsServer.h"
#include "monitor/PingCycle.h"
#include "path/PathSession.h"
#include "quality/LineWatch.h"

#include <functional>
#include <memory>

class MetricsPublisher {
public:
    // nullptr when MetricsPort is off, or when the page cannot be served (said on stderr).
    // line: the line states, fed by an outcome listener added before this one; read after
    // every measurement (nullptr: no state on the page). It must outlive the cycle's listeners.
    // pages: the pages served beside /metrics (MetricsServer's PageServer; nullptr: none).
    // folder: the settings file's folder (relative names of the TLS files). What keeps the server
    // from starting, and the warning of a listener beyond loopback that anyone may read, go
    // to stderr and, given say, to say as well.
    static std::unique_ptr<MetricsPublisher>
    Start(ProfileAccess& profile, PingCycle& cycle, const LineWatch* line = nullptr,
          PageServer pages = nullptr, const QString& folder = {},
          const std::function<void(const QString&)>& say = nullptr);

    MetricsPublisher(const MetricsOptions& options, PingCycle& cycle,
                     const LineWatch* line = nullptr, PageServer pages = nullptr,
                     const ServerAccess& access = {});
    // The path session's rounds go onto the page (the hop families) while it exists.
    void ShowPath(PathSession& session);

    bool Listening() const { return listening_; }
    quint16 Port() const { return server_.Port(); }

private:
    std::shared_ptr<MetricsBoard> board_ = std::make_shared<MetricsBoard>();
    MetricsServer server_{*board_};
    bool listening_ = false;
};
