#include "PingCycle.h"

#include "common/RandomText.h"
#include "probe/EchoStatusText.h"

PingCycle::PingCycle(MonitorState& state, std::shared_ptr<EchoProbe> probe, StatusLine& statusLine,
                     SampleRecorder& recorder, const Clock& clock, RandomSource& random)
    : state_(state), probe_(probe), statusLine_(statusLine), recorder_(recorder), clock_(clock),
      random_(random), worker_(probe) {}

void PingCycle::SetStatusText(const QString& text) {
    statusLine_.SetText(text);
}

void PingCycle::AddOutcomeListener(OutcomeListener listener) {
    listeners_.push_back(std::move(listener));
}

void PingCycle::Report(const Run& run, const QString& address, qint32 status, qint32 ms,
                       const QDateTime& time, const QString& statusText) {
    if (listeners_.empty())
        return;
    MeasurementOutcome outcome;
    outcome.host = run.host;
    outcome.address = address;
    outcome.status = status;
    outcome.roundTripMs = ms;
    outcome.intervalSeconds = run.intervalSeconds;
    outcome.time = time.isValid() ? time : clock_.Now();
    outcome.statusText = statusText;
    for (const OutcomeListener& listener : listeners_)
        listener(outcome);
}

void PingCycle::DoPing() {
    if (running_)
        return;
    // Blank while the measurement runs: the window's thread goes back to its event loop now,
    // so the blank is painted.
    SetStatusText(QString());
    const Run run{state_.HostName, state_.IntervalSeconds};
    if (!probe_->StartWinsock()) {
        const QString text = QStringLiteral("Winsock-Fehler: Netz OK?");
        SetStatusText(text);
        Report(run, QString(), kOutcomeWinsockFailed, -1, QDateTime(), text);
        return;
    }
    running_ = true;
    // The lookup and the echo go to the worker as one step: the window's thread wakes once, for
    // the outcome. The payload is made beforehand (and unused when the lookup fails).
    const QString payload = RandomText(random_, kPayloadLength);
    worker_.Measure(run.host, payload,
                    [this, run](const QString& address, qint32 status, const EchoReply& reply) {
                        if (address.isEmpty())
                            LookupFailed(run);
                        else
                            Echoed(run, address, status, reply);
                    });
}

void PingCycle::LookupFailed(const Run& run) {
    const QString text = QStringLiteral("DNS-Fehler: Name OK?");
    SetStatusText(text);
    probe_->StopWinsock();
    running_ = false;
    Report(run, QString(), kOutcomeLookupFailed, -1, QDateTime(), text);
}

void PingCycle::Echoed(const Run& run, const QString& address, qint32 status,
                       const EchoReply& reply) {
    const qint32 milliseconds = status != 0 ? -1 : qint32(reply.RoundTripTime);
    const QString text = status != 0 ? EchoStatusText(status)
                                     : QStringLiteral("[") + address + QStringLiteral("] = ") +
                                           QString::number(milliseconds) + QStringLiteral(" ms");
    SetStatusText(text);
    // The sample's time is taken after the outcome is shown: the moment the wait ended.
    const QDateTime time = clock_.Now();
    Record(run, time, milliseconds);
    probe_->StopWinsock();
    running_ = false;
    Report(run, address, status, milliseconds, time, text);
}

void PingCycle::Record(const Run& run, const QDateTime& time, qint32 ms) {
    // The row goes to the log file of the host the measurement started with, even if the host
    // field has changed since.
    state_.RecordingHost = run.host;
    recorder_.RecordSample(time, run.intervalSeconds, ms);
    state_.RecordingHost.reset();
}
