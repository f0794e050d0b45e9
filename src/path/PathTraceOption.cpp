/*
 * Reads the PathTrace key under [Options] and builds a path session that records only when that
 * key is on, using the system tracer when the caller passes none.
 */
#include "PathTraceOption.h"

#include "common/NumberValue.h"

bool ReadPathTrace(ProfileAccess& profile) {
    const QString text = profile.ReadProfileString(QStringLiteral("Options"),
                                                   QStringLiteral("PathTrace"), QString());
    // A value NumberValue reads as 1.4 rounds to 1 and turns recording on, while 0.5 and 1.5 round
    // to 0 and 2.
    return RoundHalfEvenToInt32(NumberValue(text)) == 1;
}

std::unique_ptr<PathSession> MakePathSession(const QString& folder, ProfileAccess& profile,
                                             std::unique_ptr<PathTracer> tracer, QObject* parent) {
    auto session = std::make_unique<PathSession>(
        tracer ? std::move(tracer) : MakeSystemPathTracer(), folder, parent);
    session->SetRecording(ReadPathTrace(profile));
    return session;
}
