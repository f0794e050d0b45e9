// The metrics page's text from the host's figures: the OpenMetrics text format that
// Prometheus asks for, or the older Prometheus text format for clients that do not.
// Pure functions; the server calls them for every scrape.
#pragma once

#include "HopFigures.h"
#include "HostFigures.h"

#include <QByteArray>

enum class MetricsFormat { OpenMetrics, PrometheusText };

// The content type that goes with each format.
QByteArray MetricsContentType(MetricsFormat format);
// Picks the format from a request's Accept header: OpenMetrics when it is asked for.
MetricsFormat MetricsFormatFor(const QByteArray& acceptHeader);
// hops: the path's figures when the path is traced (nullptr: no hop families on the page).
QByteArray RenderMetrics(const HostFigures& figures, MetricsFormat format,
                         const HopFigures* hops = nullptr);
// A label value with backslash, double quote and line feed escaped.
QByteArray EscapeLabelValue(const QString& value);
