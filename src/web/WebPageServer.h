// The web page on the metrics server: turns each request the server hands on into the
// site's answer and writes it through Answer (the server's safety headers, HEAD without a
// body, the connection closed when asked). The serving thread.
#pragma once

#include "WebSite.h"
#include "metrics/MetricsServer.h"

#include <memory>

PageServer ServeWebSite(std::shared_ptr<WebSite> site);
