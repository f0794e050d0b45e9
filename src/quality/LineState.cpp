/*
 * Gives the line states their German names and, for metrics labels, the same names with
 * underscores for spaces.
 */
#include "LineState.h"

QString LineStateName(LineState state) {
    switch (state) {
    case LineState::Bad:
        return QStringLiteral("schlecht");
    case LineState::Down:
        return QStringLiteral("antwortet nicht");
    case LineState::Good:
        // Good falls through to the return below, which also answers any value outside the three
        // states.
        break;
    }
    return QStringLiteral("gut");
}

QString LineStateLabel(LineState state) {
    return LineStateName(state).replace(QLatin1Char(' '), QLatin1Char('_'));
}
