// Until this system's tracer is built in, the path cannot be traced here: every round fails with
// a reason the user can read.
#include "PathTracer.h"

#include <QTimer>

namespace {

class PendingTracer final : public PathTracer {
public:
    PendingTracer() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            emit RoundFailed(host_, QStringLiteral("Strecke auf diesem System nicht verfügbar"));
        });
    }
    void Start(const QString& host, int intervalMs) override {
        host_ = host;
        timer_.start(qMax(intervalMs, 1000));
    }
    void Stop() override { timer_.stop(); }
    bool IsRunning() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    QString host_;
};

} // namespace

std::unique_ptr<PathTracer> MakeSystemPathTracer() {
    return std::make_unique<PendingTracer>();
}
