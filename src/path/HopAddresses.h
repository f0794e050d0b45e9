// The addresses that answer at one hop, and when they change. Routers that balance load per
// request or per flow make one hop answer from several addresses in interleaved rounds: those
// are one hop, held together. A route change is lasting: new addresses that answer this many
// times in a row while none of the held ones does replace them, when the held ones had answered
// as often before (else they join them: two answers from one router prove no route). Pure.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class HopAddresses {
public:
    static constexpr int kAnswersToChange = 8;
    static constexpr int kMaxHeld = 8;

    struct Change {
        qint64 atMs = 0; // when the first of the new addresses answered
        QString from;    // the held addresses before, "a / b"
        QString to;
    };

    // One answer from address at atMs; a change when it completes one.
    std::optional<Change> Take(const QString& address, qint64 atMs);

    // Addresses that answered at the hop within one recorded minute take turns there: when one
    // of them is held, the others join it.
    void Together(const QStringList& addresses);

    const QStringList& Held() const { return held_; }
    // The held addresses as one text in their text's order: "10.99.2.2" or
    // "10.99.2.2 / 10.99.5.2".
    QString HeldText() const {
        QStringList sorted = held_;
        sorted.sort();
        return sorted.join(QStringLiteral(" / "));
    }

private:
    QStringList held_;
    QStringList pending_;
    int pendingAnswers_ = 0;
    int heldAnswers_ = 0; // answers of the held addresses since they were taken
    qint64 pendingSinceMs_ = 0;
};
