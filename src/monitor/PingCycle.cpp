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

void PingCycle::DoPing() {
    SetStatusText(QString());
    if (!probe_.StartWinsock()) {
        SetStatusText(QStringLiteral("Winsock-Fehler: Netz OK?"));
        return;
    }
    const QString address = probe_.ResolveHost(state_.HostName);
    if (address.isEmpty()) {
        SetStatusText(QStringLiteral("DNS-Fehler: Name OK?"));
        probe_.StopWinsock();
        return;
    }
    const QString payload = RandomText(random_, kPayloadLength);
    EchoReply reply; // zeroed for every echo
    const qint32 status = probe_.SendEcho(address, payload, reply);
    if (status != 0) {
        SetStatusText(EchoStatusText(status));
        // The sample's time is taken after the outcome is shown: the moment the wait ended.
        recorder_.RecordSample(clock_.Now(), state_.IntervalSeconds, -1);
    } else {
        const qint32 milliseconds = qint32(reply.RoundTripTime);
        SetStatusText(QStringLiteral("[") + address + QStringLiteral("] = ") +
                      QString::number(milliseconds) + QStringLiteral(" ms"));
        recorder_.RecordSample(clock_.Now(), state_.IntervalSeconds, milliseconds);
    }
    probe_.StopWinsock();
}
