/*
 * Renders the reachability report as a paginated A4 PDF drawn straight onto a QPdfWriter.
 * WriteReportPdf writes the title block, then calls the section writers in a fixed order: summary,
 * daily table, outage tables, heatmap and worst days. Each section writer shares one PageFlow,
 * which holds the painter's vertical position and starts new pages. WriteReportFile wraps this in
 * an OutputFile, which is opened first, filled by WriteReportPdf and committed only when drawing
 * returned no message.
 */
#include "ReportPdf.h"

#include "BuildConfig.h"
#include "alerts/ReachabilityWatch.h"
#include "pictures/HeatmapPicture.h"
#include "pictures/LossDayPicture.h"
#include "quality/LogTime.h"
#include "quality/QualityTexts.h"
#include "system/OutputFile.h"

#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <map>

namespace {

// Every pixel size in PageFlow is at this density: for example, the 210 mm width of A4 is about
// 1240 pixels before the margins are removed.
constexpr int kDpi = 150;

// The locale is built once on the first call and shared afterwards; the format gives the short
// German weekday before the date.
QString DayName(QDate day) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(day, QStringLiteral("ddd dd.MM.yyyy"));
}

// Groups digits in the German manner, so 12345 becomes "12.345".
QString CountText(qint64 count) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(count);
}

// Lays text, tables and pictures down the pages, starting a new page where the next piece
// does not fit.
class PageFlow {
public:
    // page_ is the paintable rectangle at the writer's resolution, so it already excludes the
    // margins.
    PageFlow(QPdfWriter& writer, QPainter& painter)
        : writer_(writer), painter_(painter),
          page_(writer.pageLayout().paintRectPixels(writer.resolution())) {
        // page_ is moved to the origin because the painter's y_ counts from zero at the top of the
        // paintable area.
        page_.moveTo(0, 0);
        y_ = 0;
    }

    int Width() const { return page_.width(); }
    int Left() const { return 0; }
    int Room() const { return page_.height() - y_; }

    void NewPage() {
        writer_.newPage();
        y_ = 0;
        ++pages_;
    }
    // The y_ > 0 test means a piece taller than a whole page is drawn on the current fresh page
    // and runs off its bottom, instead of opening empty page after empty page.
    void Need(int height) {
        if (y_ + height > page_.height() && y_ > 0)
            NewPage();
    }
    void Space(int height) { y_ += height; }

    // The text is measured first against a 10000-pixel-high box, so its wrapped height is known
    // before deciding on a page break. It is then drawn into a box of exactly that height.
    void Text(const QString& text, int pointSize, bool bold = false) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(pointSize);
        font.setBold(bold);
        painter_.setFont(font);
        const QRect bounds =
            painter_.boundingRect(QRect(0, 0, Width(), 10000), Qt::TextWordWrap, text);
        Need(bounds.height());
        painter_.drawText(QRect(0, y_, Width(), bounds.height()), Qt::TextWordWrap, text);
        y_ += bounds.height();
    }

    // A table with columns of the given shares of the width; the header again on each page.
    void Table(const QStringList& header, const std::vector<double>& shares,
               const std::vector<QStringList>& rows) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(9);
        // Rows are 1.3 times the font's line height at the writer's resolution: for example, a
        // height of 20 gives rows of 26 pixels.
        const int rowHeight = QFontMetrics(font, &writer_).height() * 13 / 10;
        const auto drawRow = [&](const QStringList& cells, bool bold) {
            font.setBold(bold);
            painter_.setFont(font);
            // A text with nothing after it (a day without a file) runs over the empty cells.
            qsizetype lastFilled = cells.size() - 1;
            while (lastFilled > 0 && cells[lastFilled].isEmpty())
                --lastFilled;
            int x = 0;
            // Cells beyond the number of shares are never drawn, and each column width is its
            // share of the page width, truncated to whole pixels.
            for (qsizetype i = 0; i <= lastFilled && i < qsizetype(shares.size()); ++i) {
                int width = int(shares[size_t(i)] * Width());
                if (i > 0 && i == lastFilled && lastFilled < cells.size() - 1) {
                    painter_.drawText(QRect(x + 4, y_, Width() - x - 8, rowHeight),
                                      Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
                    break;
                }
                // The first column is left-aligned and the others are right-aligned. A margin of 4
                // pixels on each side keeps the text of adjacent cells apart.
                painter_.drawText(QRect(x + 4, y_, width - 8, rowHeight),
                                  (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                                  cells[i]);
                x += width;
            }
            y_ += rowHeight;
            // Only the header is bold, so the rule under the header marks the boundary between the
            // header and the body.
            if (bold)
                painter_.drawLine(0, y_ - 1, Width(), y_ - 1);
        };
        // Space for the header plus one row is requested, so a header never sits alone at the
        // bottom of a page.
        Need(rowHeight * 2);
        drawRow(header, true);
        for (const QStringList& row : rows) {
            // Before each row the remaining space is checked, and on overflow the header is
            // repeated at the top of the new page.
            if (y_ + rowHeight > page_.height()) {
                NewPage();
                drawRow(header, true);
            }
            drawRow(row, false);
        }
    }

    // The picture scaled to the width (and at most the page's height), kept in proportion.
    void Picture(const QImage& image) {
        // The image is fitted first within the page width and a full page height. For example,
        // 1100×800 into a 1000-pixel width gives 1000×727.
        QSize size = image.size().scaled(Width(), page_.height(), Qt::KeepAspectRatio);
        Need(size.height());
        // After Need, the picture may still not fit in the room below a heading on a fresh page,
        // so it is scaled again to that room.
        if (size.height() > Room())
            size = image.size().scaled(Width(), Room(), Qt::KeepAspectRatio);
        painter_.drawImage(QRect(QPoint(0, y_), size), image);
        y_ += size.height();
    }

    int Pages() const { return pages_; }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    QRect page_;
    int y_ = 0;
    // Starts at 1 because the writer opens with its first page already begun.
    int pages_ = 1;
};

// Returns eight cells in the order of the headers in DayTable. A missing day and a day without
// measurements both produce the left-aligned note row.
QStringList DayRow(QDate date, const DayQuality* day, qint64 outages) {
    if (!day || day->tally.Measurements() == 0)
        return {DayName(date), QStringLiteral("keine Protokolldatei"), {}, {}, {}, {}, {}, {}};
    const RoundTripFigures figures = day->Figures();
    // Without a single reply there are no round-trip times, and MsText is told so for the median
    // and P95 cells.
    const bool replies = figures.Replies() > 0;
    return {DayName(date),
            CountText(figures.measurements),
            PercentText(day->AvailabilityPercent()),
            PercentText(figures.lossPercent),
            MsText(figures.medianMs, replies),
            MsText(day->P95Ms(), replies),
            MsText(day->jitter.JitterMs(), day->jitter.HasPairs()),
            CountText(outages)};
}

// With no measurements the summary shows a single sentence. Otherwise it joins three lines: the
// counts, the quality line, and the outage, gap and bad-stretch totals.
void Summary(PageFlow& flow, const ReportContent& content) {
    const RangeQuality& range = content.quality;
    const RoundTripFigures figures = range.Figures();
    const qint64 outageSeconds = TotalSeconds(range.outages);
    const qint64 unmeasuredSeconds = TotalSeconds(range.unmeasured);
    const qint64 badSeconds = TotalSeconds(range.badStretches);
    flow.Text(QStringLiteral("Zusammenfassung"), 13, true);
    flow.Space(8);
    QString text;
    if (figures.measurements == 0) {
        text = QStringLiteral("Keine Messung in diesem Zeitraum.");
    } else {
        text = QStringLiteral("Messungen: %1 · Fehlschläge: %2\n")
                   .arg(CountText(figures.measurements), CountText(figures.failures)) +
               QualityLineText(figures, range.AvailabilityPercent(), range.P95Ms(), range.jitter) +
               QStringLiteral("\nAusfälle: %1, zusammen %2 · Nicht gemessen: %3, zusammen %4")
                   .arg(CountText(qint64(range.outages.size())), DurationText(outageSeconds),
                        range.unmeasured.size() == 1
                            ? QStringLiteral("1 Lücke")
                            : QStringLiteral("%1 Lücken")
                                  .arg(CountText(qint64(range.unmeasured.size()))),
                        DurationText(unmeasuredSeconds)) +
               QStringLiteral("\nSchlechte Zeiten: %1, zusammen %2")
                   .arg(CountText(qint64(range.badStretches.size())), DurationText(badSeconds));
    }
    flow.Text(text, 10);
    flow.Space(20);
}

void DayTable(PageFlow& flow, const RangeQuality& range) {
    // Outages are counted on the day they start, so an outage running past midnight counts only
    // for the first day. operator[] yields 0 for days without one.
    std::map<QDate, qint64> outagesPerDay;
    for (const Outage& outage : range.outages)
        ++outagesPerDay[DayOfLogSecond(outage.start)];
    std::vector<QStringList> rows;
    // Every calendar day from first to last inclusive gets a row, including days without a log
    // file.
    for (QDate day = range.first; day <= range.last; day = day.addDays(1))
        rows.push_back(DayRow(day, range.Day(day), outagesPerDay[day]));
    flow.Text(QStringLiteral("Verfügbarkeit und Verlust je Tag"), 13, true);
    flow.Space(8);
    flow.Table({QStringLiteral("Tag"), QStringLiteral("Messungen"), QStringLiteral("Verfügbarkeit"),
                QStringLiteral("Verlust"), QStringLiteral("Median"), QStringLiteral("P95"),
                QStringLiteral("Jitter"), QStringLiteral("Ausfälle")},
               {0.2, 0.13, 0.14, 0.11, 0.11, 0.1, 0.1, 0.11}, rows);
    flow.Space(20);
}

void OutageTables(PageFlow& flow, const RangeQuality& range) {
    flow.Text(QStringLiteral("Ausfälle"), 13, true);
    flow.Text(QStringLiteral("Ein Ausfall ist, was die Meldung „antwortet nicht“ sagt: mindestens "
                             "%1 Messungen in Folge ohne Antwort, auf einer Leitung mit Verlust so "
                             "viele mehr, dass der Verlust sie nicht erklärt. Die ersten "
                             "Fehlschläge einer Zeit mit Verlust sind kein Ausfall; sie zählen zu "
                             "den schlechten Zeiten. Eine Lücke im Protokoll (Programm nicht "
                             "gestartet, Rechner im Ruhezustand, Name nicht aufgelöst) gilt als "
                             "nicht gemessen.")
                  .arg(range.rule.notifyAfter > 0 ? range.rule.notifyAfter
                                                  : ReachabilityWatch::kSilentDownAfter),
              9);
    flow.Space(8);
    if (range.outages.empty()) {
        flow.Text(QStringLiteral("Keine Ausfälle in diesem Zeitraum."), 10);
    } else {
        std::vector<QStringList> rows;
        int number = 0;
        // Outages are numbered from 1 in the order stored in range.outages.
        for (const Outage& outage : range.outages)
            rows.push_back({QString::number(++number), MomentText(outage.start),
                            MomentText(outage.end), DurationText(outage.DurationSeconds()),
                            CountText(outage.failures)});
        flow.Table({QStringLiteral("Nr."), QStringLiteral("Beginn"), QStringLiteral("Ende"),
                    QStringLiteral("Dauer"), QStringLiteral("Fehlschläge")},
                   {0.08, 0.27, 0.27, 0.2, 0.18}, rows);
    }
    flow.Space(20);
    flow.Text(QStringLiteral("Schlechte Zeiten"), 13, true);
    flow.Text(
        QStringLiteral("Zeiten, in denen die Leitung „schlecht“ war: Verlust oder Antwortzeit "
                       "über der Schwelle, wie die Meldungen sie nennen; der Verlust ohne "
                       "die Ausfälle darin."),
        9);
    flow.Space(8);
    if (range.badStretches.empty()) {
        flow.Text(QStringLiteral("Keine schlechten Zeiten in diesem Zeitraum."), 10);
    } else {
        std::vector<QStringList> rows;
        for (const BadStretch& stretch : range.badStretches)
            rows.push_back({MomentText(stretch.start), MomentText(stretch.end),
                            DurationText(stretch.DurationSeconds()),
                            PercentText(stretch.LossPercent())});
        flow.Table({QStringLiteral("Beginn"), QStringLiteral("Ende"), QStringLiteral("Dauer"),
                    QStringLiteral("Verlust")},
                   {0.3, 0.3, 0.2, 0.2}, rows);
    }
    flow.Space(20);
    flow.Text(QStringLiteral("Nicht gemessen"), 13, true);
    flow.Space(8);
    if (range.unmeasured.empty()) {
        flow.Text(QStringLiteral("Keine Lücken zwischen den Messungen."), 10);
    } else {
        std::vector<QStringList> rows;
        for (const UnmeasuredSpan& span : range.unmeasured)
            rows.push_back({MomentText(span.start), MomentText(span.end),
                            DurationText(span.DurationSeconds())});
        flow.Table({QStringLiteral("Von"), QStringLiteral("Bis"), QStringLiteral("Dauer")},
                   {0.4, 0.4, 0.2}, rows);
    }
    flow.Space(20);
}

void Heatmap(PageFlow& flow, const RangeQuality& range) {
    // Days without a log file are absent from this map, so the picture receives only the days that
    // were measured.
    std::map<QDate, DayHourFigures> days;
    for (const DayQuality& day : range.days)
        days[day.day] = day.hours;
    const int rows = int(range.first.daysTo(range.last)) + 1;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    // The image height grows by 16 pixels per day, clamped between 120 and 1500. For example, 31
    // days give 496 pixels and 3 days give 120.
    const QSize size(1100, HeatmapPicture::kHourLabelHeight + HeatmapPicture::kMargin * 2 +
                               HeatmapPicture::kLegendHeight + std::clamp(rows * 16, 120, 1500));
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        HeatmapPicture(size, font, range.first, range.last, days, HeatmapColouring::Loss)
            .Paint(painter);
    }
    // The heatmap always starts on a page of its own.
    flow.NewPage();
    flow.Text(QStringLiteral("Stundenübersicht: Verlust je Stunde"), 13, true);
    flow.Space(8);
    flow.Picture(image);
}

void WorstDays(PageFlow& flow, const ReportContent& content) {
    // Without worst days this section adds no page at all.
    if (content.worstDays.empty())
        return;
    flow.NewPage();
    flow.Text(QStringLiteral("Die Tage mit dem meisten Verlust"), 13, true);
    flow.Text(QStringLiteral("Je Spalte: der Balken von unten der Anteil der Messungen ohne "
                             "Antwort (hoch und rot: kaum eine Antwort), die Linie der Median "
                             "der Antwortzeit, grau: nicht gemessen."),
              9);
    flow.Space(12);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    LossDayLook look;
    look.font = font;
    for (const DaySampleSet& samples : content.worstDays) {
        const DayQuality* day = content.quality.Day(samples.Day());
        qint64 count = 0;
        qint64 seconds = 0;
        // An outage counts for the day when it overlaps the interval from midnight to midnight,
        // and only its part within the day is summed. For example, 23:50 to 00:10 adds 600 seconds
        // to each of the two days.
        for (const Outage& outage : content.quality.outages) {
            if (outage.end > LogSecond(samples.Day(), 0) &&
                outage.start < LogSecond(samples.Day(), kDaySeconds)) {
                ++count;
                seconds += std::min(outage.end, LogSecond(samples.Day(), kDaySeconds)) -
                           std::max(outage.start, LogSecond(samples.Day(), 0));
            }
        }
        const QImage chart = LossDayPicture::Draw(samples, QSize(1440, 380), look);
        // Room is reserved for the chart scaled to the page width plus 120 pixels for the caption,
        // so they stay on one page. For example, a 1028-pixel width makes the 1440×380 chart 271
        // pixels high.
        flow.Need(flow.Width() * chart.height() / chart.width() + 120);
        QString caption = DayName(samples.Day());
        // Without a DayQuality for the day, the caption is the date alone.
        if (day)
            caption += QStringLiteral(": Verlust %1, %2 (zusammen %3)")
                           .arg(PercentText(day->Figures().lossPercent),
                                count == 1 ? QStringLiteral("1 Ausfall")
                                           : QStringLiteral("%1 Ausfälle").arg(CountText(count)),
                                DurationText(seconds));
        flow.Text(caption, 10, true);
        flow.Space(4);
        flow.Picture(chart);
        flow.Space(24);
    }
}

} // namespace

// The braces end the painter and the writer before returning, so the device holds the finished
// document by the time the caller commits it.
QString WriteReportPdf(QIODevice& device, const QString& name, const ReportContent& content) {
    {
        QPdfWriter writer(&device);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Echolotse – Bericht %1").arg(content.host));
        writer.setCreator(QStringLiteral("Echolotse"));
        QPainter painter;
        // A painter that cannot start on the writer yields the message naming the file, and
        // nothing is drawn.
        if (!painter.begin(&writer))
            return QStringLiteral("Die Datei „%1“ konnte nicht als PDF beschrieben werden.")
                .arg(name);
        PageFlow flow(writer, painter);
        const RangeQuality& range = content.quality;
        flow.Text(
            QStringLiteral("Echolotse – Bericht über die Erreichbarkeit von %1").arg(content.host),
            16, true);
        flow.Space(10);
        const QString dayFormat = QStringLiteral("dd.MM.yyyy");
        QString asked;
        // The requested range is shown only when one was given and it differs from the range that
        // has log files.
        if (content.asked.first.isValid() &&
            (content.asked.first != range.first || content.asked.last != range.last))
            asked = QStringLiteral(" – angefragt: %1 bis %2, davor und danach keine "
                                   "Protokolldatei")
                        .arg(content.asked.first.toString(dayFormat),
                             content.asked.last.toString(dayFormat));
        // QString::arg fills the lowest remaining number first, so the calls must follow the
        // numbering and %11 comes last even though it sits in the middle of the text. An empty
        // asked string makes %11 vanish.
        flow.Text(
            QStringLiteral("Host: %1\nZeitraum: %2 bis %3 (%4 Tage, %5 mit Protokolldatei)%11\n"
                           "Gemessen auf: %6\nErstellt: %7 mit Echolotse %8.%9.%10")
                .arg(content.host, range.first.toString(dayFormat), range.last.toString(dayFormat))
                .arg(range.first.daysTo(range.last) + 1)
                .arg(range.days.size())
                .arg(content.machine, content.made.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                .arg(BuildConfig::kVersionMajor)
                .arg(BuildConfig::kVersionMinor)
                .arg(BuildConfig::kVersionRevision)
                .arg(asked),
            10);
        flow.Space(20);
        // The order of the sections here is the order of the pages. Heatmap and WorstDays begin
        // new pages, while the earlier sections flow on from one another.
        Summary(flow, content);
        DayTable(flow, range);
        OutageTables(flow, range);
        Heatmap(flow, range);
        WorstDays(flow, content);
        painter.end();
    }
    return {};
}

QString WriteReportFile(const QByteArray& path, const ProgramOwnFiles& own,
                        const std::function<ReportContent()>& content) {
    // Nothing is computed before the target opens, and content() runs only after a successful
    // Open.
    OutputFile file(path, own);
    if (QString error = file.Open(); !error.isEmpty())
        return error;
    // On a drawing error the function returns before Commit, so the written bytes are never
    // committed.
    if (QString error = WriteReportPdf(file.Device(), file.ShownName(), content());
        !error.isEmpty())
        return error;
    return file.Commit();
}
