/*
 * Renders one host's figures, and optionally its path's hop figures, as a metrics page in
 * OpenMetrics or the older Prometheus text format. The Writer collects the text. Each family gets
 * its HELP and TYPE lines even without samples, while most samples appear only once the host has
 * been measured. Seconds are built from whole milliseconds or microseconds by integer division and
 * remainder, so no floating-point rounding enters them. Label values go through EscapeLabelValue
 * before they enter a sample line.
 */
#include "MetricsText.h"

namespace {

// Whole milliseconds as seconds, written exactly ("0.012", "1.5" is never rounded).
QByteArray Seconds(qint64 ms) {
    const bool negative = ms < 0;
    // Negating ms + 1 before the unsigned conversion keeps the most negative qint64 from
    // overflowing. For example, -1500 gives magnitude 1500 and the text "-1.500", and 12 gives
    // "0.012".
    const quint64 magnitude = negative ? quint64(-(ms + 1)) + 1 : quint64(ms);
    QByteArray text = QByteArray::number(magnitude / 1000) + '.' +
                      QByteArray::number(magnitude % 1000).rightJustified(3, '0');
    return negative ? '-' + text : text;
}

// Microseconds as seconds, written exactly ("0.000412").
QByteArray SecondsOfMicroseconds(qint64 us) {
    // A negative time is written as "0.000000". For example, 412 gives 0 and 412, padded to
    // "0.000412".
    const quint64 magnitude = quint64(qMax<qint64>(us, 0));
    return QByteArray::number(magnitude / 1'000'000) + '.' +
           QByteArray::number(magnitude % 1'000'000).rightJustified(6, '0');
}

// A ratio from 0 to 1 with up to four decimals, without a trailing zero ("0.25", "1", "0").
QByteArray Ratio(double value) {
    // The 'f' format always puts a point in the text, so the loop below strips only decimals. For
    // example, 0.25 becomes "0.2500" and then "0.25", 1.0 ends as "1", and 0 ends as "0".
    QByteArray text = QByteArray::number(qBound(0.0, value, 1.0), 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Accumulates one page's text. A family's lines must come before its samples, and Finish comes
// last, since in OpenMetrics it appends the closing # EOF line.
class Writer {
public:
    Writer(MetricsFormat format, const QByteArray& hostLabel)
        : open_(format == MetricsFormat::OpenMetrics), host_(hostLabel) {}

    // A family's metadata; counters are named without "_total" in OpenMetrics.
    void Family(const char* name, const char* type, const char* help, bool inSeconds) {
        QByteArray family = name;
        // In the Prometheus text format, the HELP and TYPE lines name a counter with _total, as
        // its samples do. In OpenMetrics they name the bare family, while the samples still carry
        // _total, and seconds get a UNIT line.
        if (!open_ && qstrcmp(type, "counter") == 0)
            family += "_total";
        text_ += "# HELP " + family + ' ' + help + '\n';
        text_ += "# TYPE " + family + ' ' + type + '\n';
        if (open_ && inSeconds)
            text_ += "# UNIT " + family + " seconds\n";
    }
    void Sample(const QByteArray& name, const QByteArray& value,
                const QByteArray& moreLabels = {}) {
        SampleOf(host_, name, value, moreLabels);
    }
    // A sample of another host label (already escaped).
    void SampleOf(const QByteArray& host, const QByteArray& name, const QByteArray& value,
                  const QByteArray& moreLabels) {
        // moreLabels must begin with a comma, and host is always the first label, as in
        // name{host="h",le="0.010"} 3.
        text_ += name + "{host=\"" + host + '"' + moreLabels + "} " + value + '\n';
    }
    QByteArray Finish() {
        if (open_)
            text_ += "# EOF\n";
        return text_;
    }

private:
    bool open_;
    QByteArray host_;
    QByteArray text_;
};

} // namespace

QByteArray MetricsContentType(MetricsFormat format) {
    return format == MetricsFormat::OpenMetrics
               ? QByteArrayLiteral("application/openmetrics-text; version=1.0.0; charset=utf-8")
               : QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8");
}

MetricsFormat MetricsFormatFor(const QByteArray& acceptHeader) {
    // This is a case-insensitive substring test: any mention of the OpenMetrics type in Accept
    // chooses it, and anything else gets the older format.
    return acceptHeader.toLower().contains("application/openmetrics-text")
               ? MetricsFormat::OpenMetrics
               : MetricsFormat::PrometheusText;
}

QByteArray EscapeLabelValue(const QString& value) {
    QByteArray escaped;
    const QByteArray utf8 = value.toUtf8();
    escaped.reserve(utf8.size());
    // Works on UTF-8 bytes. Every byte of a multi-byte character is 0x80 or above, so only the
    // three ASCII characters are replaced; a"b becomes a\"b.
    for (const char c : utf8) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

namespace {

void RenderHops(Writer& w, const HopFigures& hops) {
    // The hop families carry the host of the hop figures, escaped here and passed through SampleOf
    // instead of the Writer's own host label.
    const QByteArray host = EscapeLabelValue(hops.host);
    const auto labels = [](const HopSeries& s) {
        return ",hop=\"" + QByteArray::number(s.hop) + "\",address=\"" +
               EscapeLabelValue(s.address) + '"';
    };
    w.Family("echolotse_hop_round_trip_seconds", "gauge",
             "Round-trip time of the latest answer of each hop on the path to the host, from the "
             "hop's current address (a lost request leaves it as it was).",
             true);
    // Round trips go by hop number through the current series only, skipping a hop with no current
    // series or no answer yet (a negative time). Sent and lost below go over every series in
    // hops.series.
    for (int hop = 1; hop <= int(hops.current.size()); ++hop)
        if (const HopSeries* s = hops.Current(hop); s && s->lastRoundTripUs >= 0)
            w.SampleOf(host, "echolotse_hop_round_trip_seconds",
                       SecondsOfMicroseconds(s->lastRoundTripUs), labels(*s));
    w.Family("echolotse_hop_sent", "counter",
             "Requests sent to each hop on the path to the host since the program started, by "
             "the hop's answering address.",
             false);
    for (const HopSeries& s : hops.series)
        w.SampleOf(host, "echolotse_hop_sent_total", QByteArray::number(s.sent), labels(s));
    w.Family("echolotse_hop_lost", "counter",
             "Requests to each hop on the path to the host that got no answer, since the program "
             "started, by the hop's latest answering address.",
             false);
    for (const HopSeries& s : hops.series)
        w.SampleOf(host, "echolotse_hop_lost_total", QByteArray::number(s.lost), labels(s));
}

} // namespace

// Each family's HELP and TYPE lines are written even before the first measurement. Samples follow
// only under each family's own condition.
QByteArray RenderMetrics(const HostFigures& f, MetricsFormat format, const HopFigures* hops) {
    Writer w(format, EscapeLabelValue(f.host));

    w.Family("echolotse_host_reachable", "gauge",
             "Whether the last measurement got a reply (1) or not (0).", false);
    if (f.measured)
        w.Sample("echolotse_host_reachable", f.lastGotReply ? "1" : "0");

    w.Family("echolotse_last_round_trip_seconds", "gauge",
             "Round-trip time of the last reply; absent when the last measurement failed.", true);
    if (f.measured && f.lastGotReply)
        w.Sample("echolotse_last_round_trip_seconds", Seconds(f.lastRoundTripMs));

    w.Family("echolotse_round_trip_seconds", "histogram", "Round-trip times of the replies.", true);
    if (f.measured) {
        quint64 cumulative = 0;
        // Buckets are written cumulatively, and an index past kRoundTripBucketsMs becomes the +Inf
        // bucket. For example, bounds 10 and 50 ms with bucketReplies 3, 2, 1 give le="0.010" 3,
        // le="0.050" 5 and le="+Inf" 6.
        for (size_t i = 0; i < f.bucketReplies.size(); ++i) {
            cumulative += f.bucketReplies[i];
            const QByteArray bound =
                i < kRoundTripBucketsMs.size() ? Seconds(kRoundTripBucketsMs[i]) : "+Inf";
            w.Sample("echolotse_round_trip_seconds_bucket", QByteArray::number(cumulative),
                     ",le=\"" + bound + '"');
        }
        w.Sample("echolotse_round_trip_seconds_sum", Seconds(f.roundTripSumMs));
        w.Sample("echolotse_round_trip_seconds_count", QByteArray::number(f.replies));
    }

    w.Family("echolotse_measurements", "counter", "Measurements made since the program started.",
             false);
    if (f.measured)
        w.Sample("echolotse_measurements_total", QByteArray::number(f.measurements));

    w.Family("echolotse_failures", "counter",
             "Measurements without a reply, by status (the echo status code, dns or winsock).",
             false);
    // Failures by status are written whether or not measured is set; an empty map leaves only the
    // family lines.
    for (const auto& [status, count] : f.failures)
        w.Sample("echolotse_failures_total", QByteArray::number(count),
                 ",status=\"" + EscapeLabelValue(status) + '"');

    w.Family("echolotse_last_reply_timestamp_seconds", "gauge",
             "When the last reply came, in seconds since 1970-01-01 UTC.", true);
    if (f.measured && f.lastReplyEpochMs >= 0)
        w.Sample("echolotse_last_reply_timestamp_seconds", Seconds(f.lastReplyEpochMs));

    w.Family("echolotse_interval_seconds", "gauge", "The measuring interval.", true);
    if (f.measured)
        w.Sample("echolotse_interval_seconds", QByteArray::number(f.intervalSeconds));

    w.Family("echolotse_state", "gauge",
             "The line's state: 1 for the current one of gut, schlecht and antwortet_nicht, 0 for "
             "the others.",
             false);
    // One sample per state, 1 for f.lineState and 0 for the other two, so all three appear
    // together.
    if (f.measured)
        for (LineState state : {LineState::Good, LineState::Bad, LineState::Down})
            w.Sample("echolotse_state", state == f.lineState ? "1" : "0",
                     ",state=\"" + LineStateLabel(state).toUtf8() + '"');

    w.Family("echolotse_loss_ratio", "gauge",
             "Measurements without a reply per measurement over the sliding window of the line "
             "states (an outage's measurements left out).",
             false);
    // An empty window writes no sample.
    if (f.measured && f.windowMeasurements > 0)
        w.Sample("echolotse_loss_ratio", Ratio(f.windowLossRatio));

    // The hop families come after the host's families and before Finish.
    if (hops)
        RenderHops(w, *hops);
    return w.Finish();
}
