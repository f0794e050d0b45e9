#include "AnswerOrder.h"

#include <utility>

AnswerOrder* AnswerOrder::Of(QTcpSocket* socket) {
    if (auto* order = socket->findChild<AnswerOrder*>(QString(), Qt::FindDirectChildrenOnly))
        return order;
    return new AnswerOrder(socket);
}

void AnswerOrder::Send(QTcpSocket* socket, Write write) {
    AnswerOrder* order =
        socket ? socket->findChild<AnswerOrder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!order || order->waiting_.empty()) {
        write();
        return;
    }
    auto place = std::make_shared<Place>();
    place->order = order;
    place->write = std::move(write);
    place->ready = true;
    order->waiting_.push_back(std::move(place));
}

std::shared_ptr<AnswerOrder::Place> AnswerOrder::Reserve(QTcpSocket* socket) {
    auto place = std::make_shared<Place>();
    if (socket) {
        AnswerOrder* order = Of(socket);
        place->order = order;
        order->waiting_.push_back(place);
    }
    return place;
}

void AnswerOrder::Fill(const std::shared_ptr<Place>& place, Write write) {
    AnswerOrder* order = place->order;
    if (!order)
        return; // the connection has gone
    place->write = std::move(write);
    place->ready = true;
    order->Flush();
}

void AnswerOrder::Flush() {
    while (!waiting_.empty() && waiting_.front()->ready) {
        const std::shared_ptr<Place> next = std::move(waiting_.front());
        waiting_.pop_front();
        // The write is dropped once taken: it may hold what holds its place (a later answer
        // keeps its place), and the two would keep each other for ever.
        const Write write = std::exchange(next->write, nullptr);
        // An answer before this one may have closed the connection (Connection: close).
        if (socket_->state() == QAbstractSocket::ConnectedState)
            write();
    }
}

AnswerOrder::~AnswerOrder() {
    // Answers given but not yet written when the connection goes: dropped, for the same reason.
    for (const std::shared_ptr<Place>& place : waiting_)
        place->write = nullptr;
}

bool AnswerOrder::Waiting(const QTcpSocket* socket) {
    const auto* order = socket->findChild<AnswerOrder*>(QString(), Qt::FindDirectChildrenOnly);
    return order && !order->waiting_.empty();
}
