// The report as one PDF (A4, German): host, range, where it was measured, the range's figures,
// availability and loss per day in a table, the outages and the stretches not measured, the
// heatmap of the range by loss, and the day charts of the worst days (LossDayPicture), each
// captioned. Tables go on over as many pages as they need, with their header on each page.
// Written through QSaveFile: a failed write leaves an existing file as it was. Needs a
// QGuiApplication (fonts); any one thread at a time.
#pragma once

#include "ReportContent.h"

#include <QString>

// The empty text on success, else a German message naming the file and the reason.
QString WriteReportPdf(const QString& path, const ReportContent& content);
