// A small X session manager (XSMP over ICE, libSM) for the whole-program tests: it listens on a
// local ICE socket, prints the value for SESSION_MANAGER, takes in the clients that connect and
// sends them what a desktop's session manager sends, line by line as the test asks on stdin.
//
//   e2e_session_manager            (stdin: commands; stdout: one event a line)
//
// Commands, sent to every registered client:
//   save <local|global|both> <shutdown 0|1>   SaveYourself (interaction: any, not fast)
//   die                                       Die, the end of the session
//   cancel                                    ShutdownCancelled
//   complete                                  SaveComplete
//   quit                                      ends the manager
// Events: "listening <network ids>", "registered <n> <client id>", "save-done <n> <0|1>",
// "interact-request <n>", "interact-done <n> <cancel 0|1>", "closed <n>", "phase2-request <n>".
// A client that registers anew gets the usual first SaveYourself (local, no shutdown, no
// interaction), as desktop session managers send it.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    int number = 0;
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    bool registered = false;
    bool closed = false;
};

volatile sig_atomic_t stopRequested = 0; // SIGTERM from the harness

std::vector<Client*> clients;
std::vector<IceConn> connections; // accepted ICE connections, with or without an XSMP client
int nextNumber = 1;

void Event(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Status RegisterClient(SmsConn sms, SmPointer data, char* previousId) {
    auto* client = static_cast<Client*>(data);
    char* id = previousId ? previousId : SmsGenerateClientID(sms);
    if (!id)
        return 0;
    SmsRegisterClientReply(sms, id);
    client->registered = true;
    Event("registered " + std::to_string(client->number) + " " + id);
    if (!previousId) {
        SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
        free(id);
    } else {
        free(previousId);
    }
    return 1;
}

void InteractRequest(SmsConn sms, SmPointer data, int) {
    Event("interact-request " + std::to_string(static_cast<Client*>(data)->number));
    SmsInteract(sms);
}

void InteractDone(SmsConn, SmPointer data, Bool cancel) {
    Event("interact-done " + std::to_string(static_cast<Client*>(data)->number) + " " +
          (cancel ? "1" : "0"));
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void Phase2Request(SmsConn sms, SmPointer data) {
    Event("phase2-request " + std::to_string(static_cast<Client*>(data)->number));
    SmsSaveYourselfPhase2(sms);
}

void SaveYourselfDone(SmsConn, SmPointer data, Bool success) {
    Event("save-done " + std::to_string(static_cast<Client*>(data)->number) + " " +
          (success ? "1" : "0"));
}

void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    auto* client = static_cast<Client*>(data);
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(sms);
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client->closed = true;
    Event("closed " + std::to_string(client->number));
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

void GetProperties(SmsConn sms, SmPointer) {
    SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    auto* client = new Client;
    client->number = nextNumber++;
    client->sms = sms;
    client->ice = SmsGetIceConnection(sms);
    clients.push_back(client);
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client = {RegisterClient, client};
    callbacks->interact_request = {InteractRequest, client};
    callbacks->interact_done = {InteractDone, client};
    callbacks->save_yourself_request = {SaveYourselfRequest, client};
    callbacks->save_yourself_phase2_request = {Phase2Request, client};
    callbacks->save_yourself_done = {SaveYourselfDone, client};
    callbacks->close_connection = {CloseConnection, client};
    callbacks->set_properties = {SetProperties, client};
    callbacks->delete_properties = {DeleteProperties, client};
    callbacks->get_properties = {GetProperties, client};
    *mask = ~0UL;
    return 1;
}

// Local connections only, from processes of this machine: no cookie needed.
Bool AllowLocalHost(char*) {
    return True;
}

bool Command(const std::string& line) {
    char what[32] = {}, type[32] = {};
    int shutdown = 0;
    const int fields = std::sscanf(line.c_str(), "%31s %31s %d", what, type, &shutdown);
    if (fields < 1)
        return true;
    const std::string command = what;
    for (Client* client : clients) {
        if (!client->registered || client->closed)
            continue;
        if (command == "save" && fields == 3) {
            const std::string kind = type;
            const int saveType = kind == "local"    ? SmSaveLocal
                                 : kind == "global" ? SmSaveGlobal
                                                    : SmSaveBoth;
            SmsSaveYourself(client->sms, saveType, shutdown ? True : False, SmInteractStyleAny,
                            False);
        } else if (command == "die") {
            SmsDie(client->sms);
        } else if (command == "cancel") {
            SmsShutdownCancelled(client->sms);
        } else if (command == "complete") {
            SmsSaveComplete(client->sms);
        }
    }
    if (command == "quit")
        return false;
    Event("sent " + line);
    return true;
}

} // namespace

int main() {
    // The harness ends the manager with SIGTERM: close the listeners then, which removes their
    // socket files from /tmp/.ICE-unix.
    struct sigaction stop = {};
    stop.sa_handler = [](int) { stopRequested = 1; };
    sigaction(SIGTERM, &stop, nullptr);
    char error[256] = {};
    if (!SmsInitialize("Echolotse tests", "1.0", NewClient, nullptr, AllowLocalHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local (Unix socket) transports are offered to the clients.
    std::vector<IceListenObj> local;
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AllowLocalHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        if (id && (std::strncmp(id, "local/", 6) == 0 || std::strncmp(id, "unix/", 5) == 0))
            local.push_back(listeners[i]);
        free(id);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local ICE transport\n");
        return 1;
    }
    char* ids = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    Event(std::string("listening ") + ids);
    free(ids);

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : local)
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        const std::size_t firstConn = fds.size();
        for (IceConn ice : connections)
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (stopRequested)
            break;
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!Command(line))
                    stopRequested = 1;
            }
            if (stopRequested)
                break;
        }
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(local[i], &status);
            if (!ice)
                continue;
            // Finish the ICE connection set-up; the XSMP set-up follows as messages.
            IceConnectStatus state;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (state == IceConnectAccepted) {
                connections.push_back(ice);
            } else {
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
            }
        }
        const std::vector<IceConn> polled = connections;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (!(fds[firstConn + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            IceConn ice = polled[i];
            Client* owner = nullptr;
            for (Client* client : clients)
                if (client->ice == ice && !client->closed)
                    owner = client;
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError ||
                (owner && owner->closed)) {
                if (owner && !owner->closed) {
                    SmsCleanUp(owner->sms);
                    IceSetShutdownNegotiation(ice, False);
                    IceCloseConnection(ice);
                    owner->closed = true;
                    Event("closed " + std::to_string(owner->number));
                } else if (!owner) {
                    IceSetShutdownNegotiation(ice, False);
                    IceCloseConnection(ice);
                }
                std::erase(connections, ice);
            }
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}
