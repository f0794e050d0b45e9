#include "PingCycle.h"

#include "common/RandomText.h"
#include "probe/EchoStatusText.h"

PingCycle::PingCycle(MonitorState& state, EchoProbe& probe, StatusLine& statusLine,
                     SampleRecorder& recorder, const Clock& clock, RandomSource& random)
    : state_(state), probe_(probe), statusLine_(statusLine), recorder_(recorder), clock_(clock),
      random_(random) {}

void PingCycle::SetStatusText(const QString& text) {
    statusLine_.SetText(text);
}

void PingCycle::AddOutcomeListener(OutcomeListener listener) {
    listeners_.push_back(std::move(listener));
}

void PingCycle::Report(const QString& address, qint32 status, qint32 ms, const QDateTime& time,
                       const QString& statusText) {
    if (listeners_.empty())
        return;
    MeasurementOutcome outcome;
    outcome.host = state_.HostName;
    outcome.address = address;
    outcome.status = status;
    outcome.roundTripMs = ms;
    outcome.intervalSeconds = state_.IntervalSeconds;
    outcome.time = time.isValid() ? time : clock_.Now();
    outcome.statusText = statusText;
    for (const OutcomeListener& listener : listeners_)
        listener(outcome);
}

void PingCycle::DoPing() {
    SetStatusText(QString());
    if (!probe_.StartWinsock()) {
        const QString text = QStringLiteral("Winsock-Fehler: Netz OK?");
        SetStatusText(text);
        Report(QString(), kOutcomeWinsockFailed, -1, QDateTime(), text);
        return;
    }
    const QString address = probe_.ResolveHost(state_.HostName);
    if (address.isEmpty()) {
        const QString text = QStringLiteral("DNS-Fehler: Name OK?");
        SetStatusText(text);
        probe_.StopWinsock();
        Report(QString(), kOutcomeLookupFailed, -1, QDateTime(), text);
        return;
    }
    const QString payload = RandomText(random_, kPayloadLength);
    EchoReply reply; // zeroed for every echo
    const qint32 status = probe_.SendEcho(address, payload, reply);
    if (status != 0) {
        const QString text = EchoStatusText(status);
        SetStatusText(text);
        // The sample's time is taken after the outcome is shown: the moment the wait ended.
        const QDateTime time = clock_.Now();
        recorder_.RecordSample(time, state_.IntervalSeconds, -1);
        probe_.StopWinsock();
        Report(address, status, -1, time, text);
    } else {
        const qint32 milliseconds = qint32(reply.RoundTripTime);
        const QString text = QStringLiteral("[") + address + QStringLiteral("] = ") +
                             QString::number(milliseconds) + QStringLiteral(" ms");
        SetStatusText(text);
        const QDateTime time = clock_.Now();
        recorder_.RecordSample(time, state_.IntervalSeconds, milliseconds);
        probe_.StopWinsock();
        Report(address, 0, milliseconds, time, text);
    }
}
