// The echo status codes the probe produces (the platform's IP status codes plus 0 and -1).
// Used by the echo, its packet parser and the status texts.
#pragma once

#include <QtGlobal>

constexpr qint32 kStatusBadAddress = -1; // the address text is not an IPv4 address
constexpr qint32 kStatusSuccess = 0;
constexpr qint32 kStatusBufferTooSmall = 11001;
constexpr qint32 kStatusDestNetUnreachable = 11002;
constexpr qint32 kStatusDestHostUnreachable = 11003;
constexpr qint32 kStatusDestProtUnreachable = 11004;
constexpr qint32 kStatusDestPortUnreachable = 11005;
constexpr qint32 kStatusNoResources = 11006;
constexpr qint32 kStatusPacketTooBig = 11009;
constexpr qint32 kStatusTimedOut = 11010;
constexpr qint32 kStatusTtlExpiredTransit = 11013;
constexpr qint32 kStatusTtlExpiredReassembly = 11014;
constexpr qint32 kStatusParameterProblem = 11015;
constexpr qint32 kStatusSourceQuench = 11016;
constexpr qint32 kStatusBadDestination = 11018;
constexpr qint32 kStatusGeneralFailure = 11050;
