// The web page on the metrics server: turns each request the server hands on into the site's
// answer and writes it through Answer (the server's safety headers, HEAD without a body, the
// connection closed when asked). The answers are made on a PageWorker, never on the serving
// thread, so that /metrics is served while a page is being made; a client with too many pages
// waiting (or a full queue) gets 503 with Retry-After at once. The returned PageServer is
// called and destroyed on the serving thread.
#pragma once

#include "WebSite.h"
#include "metrics/MetricsServer.h"

#include <memory>

PageServer ServeWebSite(std::shared_ptr<WebSite> site);
