// Which Host a request may name to be served a page other than /metrics. A web page on this
// server must not be readable by a page from elsewhere through DNS rebinding (a foreign name
// that suddenly resolves to this machine): only an address literal, "localhost", this machine's
// own name (with and without its domain) or a name the user listed (WebHostNames) is taken;
// /metrics answers any Host, so that scraping by any name goes on working. Pure functions.
#pragma once

#include <QByteArrayView>
#include <QStringList>

// This machine's names in lower case: "localhost", its host name, the host name without its
// domain and with the resolver's domain. Read from the system, no network.
QStringList OwnHostNames();

// The comma-separated names of the WebHostNames setting, lower case, blanks and one trailing
// dot taken away, empty ones left out.
QStringList ParseWebHostNames(const QString& text);

// hostHeader is the request's Host value: an IPv4 dotted quad, an IPv6 address in brackets
// (each with or without ":port"), or a name that is one of names (compared without case and
// without one trailing dot; names as OwnHostNames and ParseWebHostNames give them). Anything
// else, an empty or missing Host included, is refused.
bool HostHeaderAllowed(QByteArrayView hostHeader, const QStringList& names);
