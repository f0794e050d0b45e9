// Stand-ins so that the window links before the path's own session, tracer and day reader are
// in: a session that never runs and shows an empty path, a tracer that never traces, no day
// file. Removed where the real ones arrive.
#include "PathDayFile.h"
#include "PathSession.h"
#include "PathTracer.h"

namespace {
class IdleTracer final : public PathTracer {
public:
    void Start(const QString&, int) override {}
    void Stop() override {}
    bool IsRunning() const override { return false; }
};
} // namespace

std::unique_ptr<PathTracer> MakeSystemPathTracer() {
    return std::make_unique<IdleTracer>();
}

struct PathSession::Private {
    std::unique_ptr<PathTracer> tracer;
    PathSnapshot snapshot;
};

PathSession::PathSession(std::unique_ptr<PathTracer> tracer, QString, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->tracer = std::move(tracer);
}

PathSession::~PathSession() = default;

void PathSession::SetTarget(const QString& host, int) {
    d->snapshot.host = host;
}

void PathSession::SetWindowOpen(bool) {}

void PathSession::SetRecording(bool) {}

bool PathSession::IsRunning() const {
    return false;
}

PathSnapshot PathSession::Snapshot() const {
    return d->snapshot;
}

QString PathDayFileName(const QString& host, const QDate& day) {
    return host.toUpper() + day.toString(QStringLiteral("@yyyy.MM.dd-STRECKE.CSV"));
}

std::optional<PathSnapshot> ReadPathDay(const QString&, const QString&, const QDate&) {
    return std::nullopt;
}
