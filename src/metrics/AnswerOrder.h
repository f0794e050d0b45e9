// Keeps the answers on one connection in the order of its requests when an answer is made
// elsewhere (a page made on the page worker): an answer that is ready while an earlier one on
// the same connection is still being made waits behind it. Writes meant for a connection that
// has closed meanwhile are dropped. The serving thread; the order of a connection is a child of
// its socket and ends with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>

class AnswerOrder final : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void()>;

    // One answer's place in its connection's order.
    struct Place {
        QPointer<AnswerOrder> order; // null once the connection is gone
        Write write;
        bool ready = false;
    };

    // Runs write now when nothing waits on socket's connection, else after what waits.
    static void Send(QTcpSocket* socket, Write write);
    // Holds a place for an answer that Fill gives later.
    static std::shared_ptr<Place> Reserve(QTcpSocket* socket);
    // Gives the answer of place; it is written when everything before it has been.
    static void Fill(const std::shared_ptr<Place>& place, Write write);
    // True while an answer on socket's connection is still being made.
    static bool Waiting(const QTcpSocket* socket);
    ~AnswerOrder() override;

private:
    explicit AnswerOrder(QTcpSocket* socket) : QObject(socket), socket_(socket) {}
    static AnswerOrder* Of(QTcpSocket* socket);
    void Flush();

    QTcpSocket* socket_;
    std::deque<std::shared_ptr<Place>> waiting_;
};
