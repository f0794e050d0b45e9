// The report as one PDF (A4, German): host, range, where it was measured, the range's figures,
// availability and loss per day in a table, the outages and the stretches not measured, the
// heatmap of the range by loss, and the day charts of the worst days (LossDayPicture), each
// captioned. Tables go on over as many pages as they need, with their header on each page.
// Written as it is drawn (never held whole in memory) into a device, or through OutputFile: a
// failed or refused write leaves an existing file as it was. Needs a QGuiApplication (fonts);
// any one thread at a time.
#pragma once

#include "ReportContent.h"

#include "system/ProgramOwnFiles.h"

#include <QIODevice>
#include <QString>
#include <functional>

// Draws the report into device; the empty text on success, else a German message naming the
// file (name).
QString WriteReportPdf(QIODevice& device, const QString& name, const ReportContent& content);

// The report at path (bytes) through OutputFile: the target is checked before content() reads
// the logs, so a refused name costs no reading. The empty text or a German message.
QString WriteReportFile(const QByteArray& path, const ProgramOwnFiles& own,
                        const std::function<ReportContent()>& content);
