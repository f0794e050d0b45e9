/* The floor of one measurement cycle: the least work a program doing what Echolotse does once
 * a second must do, in plain C, so that the running program's cost per cycle has a peer to be
 * held against. Once a second (caches gone cold in between): getaddrinfo("localhost") for
 * AF_INET, one echo on a NEW ICMP datagram socket to the address found (sendto, poll with a
 * 500 ms time-out, recv), the day's 25-byte row appended to a file (open, write, close), a bar
 * filled into a 533 x 177 image of 32-bit pixels and the grid (23 hour lines, 3 millisecond
 * lines) drawn again over it.
 *
 *   floor_cycle <seconds> <row file>
 *
 * Ends after <seconds> cycles or on SIGTERM; prints the cycles done and the echoes answered.
 * Only ever sends to what "localhost" resolves to (loopback); run it in a private network
 * namespace where unprivileged ICMP datagram sockets are allowed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kWidth = 533, kHeight = 177, kPayloadBytes = 64, kRowBytes = 25, kTopMs = 40 };

static volatile sig_atomic_t stopRequested = 0;

static void OnTerm(int signalNumber) {
    (void)signalNumber;
    stopRequested = 1;
}

static double MonotonicMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* One echo on a new socket; the round trip in ms, or -1 without a reply within 500 ms. */
static double EchoOnce(const struct sockaddr_in* to, uint16_t sequence) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return -1.0;
    unsigned char packet[8 + kPayloadBytes];
    memset(packet, 'a', sizeof packet);
    struct icmphdr* header = (struct icmphdr*)packet;
    memset(header, 0, sizeof *header);
    header->type = ICMP_ECHO;
    header->un.echo.sequence = htons(sequence); /* the kernel fills identifier and checksum */
    const double start = MonotonicMs();
    double result = -1.0;
    if (sendto(fd, packet, sizeof packet, 0, (const struct sockaddr*)to, sizeof *to) ==
        (ssize_t)sizeof packet) {
        for (;;) {
            const double left = 500.0 - (MonotonicMs() - start);
            if (left <= 0)
                break;
            struct pollfd wait = {fd, POLLIN, 0};
            if (poll(&wait, 1, (int)left + 1) <= 0)
                break;
            unsigned char reply[8 + kPayloadBytes + 64];
            const ssize_t got = recv(fd, reply, sizeof reply, 0);
            const struct icmphdr* answer = (const struct icmphdr*)reply;
            if (got >= 8 && answer->type == ICMP_ECHOREPLY &&
                answer->un.echo.sequence == htons(sequence)) {
                result = MonotonicMs() - start;
                break;
            }
        }
    }
    close(fd);
    return result;
}

static int Resolve(const char* name, struct sockaddr_in* out) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    struct addrinfo* found = NULL;
    if (getaddrinfo(name, NULL, &hints, &found) != 0 || !found)
        return 0;
    memcpy(out, found->ai_addr, sizeof *out);
    freeaddrinfo(found);
    return 1;
}

static void AppendRow(const char* path, int secondsOfDay, int ms) {
    char row[64];
    const time_t now = time(NULL);
    struct tm parts;
    localtime_r(&now, &parts);
    char clock[16];
    strftime(clock, sizeof clock, "%H:%M:%S", &parts);
    /* "14:05:09,50709,1,0" padded to 23 characters, then CR LF: 25 bytes. */
    int length = snprintf(row, sizeof row, "%s,%d,1,%d", clock, secondsOfDay, ms);
    while (length < kRowBytes - 2)
        row[length++] = ' ';
    row[length++] = '\r';
    row[length++] = '\n';
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, row, (size_t)length) != length)
        perror("floor_cycle: write");
    close(fd);
}

static void FillBox(uint32_t* image, int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image[y * kWidth + x] = colour;
}

static void DrawBarAndGrid(uint32_t* image, int secondsOfDay, int ms) {
    const int x = secondsOfDay * kWidth / 86400;
    const int clipped = ms < 0 ? kTopMs : (ms > kTopMs ? kTopMs : ms);
    const int height = 1 + clipped * (kHeight - 1) / kTopMs;
    FillBox(image, x, kHeight - height, x + 1, kHeight, ms < 0 ? 0xffff0000u : 0xff00c000u);
    for (int hour = 1; hour <= 23; ++hour) /* the hour lines */
        FillBox(image, hour * kWidth / 24, 0, hour * kWidth / 24 + 1, kHeight, 0xff808080u);
    for (int line = 1; line <= 3; ++line) /* the millisecond lines */
        FillBox(image, 0, line * kHeight / 4, kWidth, line * kHeight / 4 + 1, 0xff808080u);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor_cycle <seconds> <row file>\n");
        return 2;
    }
    const long cycles = atol(argv[1]);
    const char* rowFile = argv[2];
    signal(SIGTERM, OnTerm);
    signal(SIGINT, OnTerm);
    uint32_t* image = calloc((size_t)kWidth * kHeight, sizeof *image);
    if (!image)
        return 1;

    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    long done = 0, answered = 0;
    while (!stopRequested && done < cycles) {
        next.tv_sec += 1;
        while (!stopRequested &&
               clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) != 0) {
        }
        if (stopRequested)
            break;
        struct sockaddr_in address;
        double ms = -1.0;
        if (Resolve("localhost", &address))
            ms = EchoOnce(&address, (uint16_t)done);
        answered += ms >= 0;
        const time_t now = time(NULL);
        struct tm parts;
        localtime_r(&now, &parts);
        const int secondsOfDay = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
        AppendRow(rowFile, secondsOfDay, ms < 0 ? -1 : (int)ms);
        DrawBarAndGrid(image, secondsOfDay, ms < 0 ? -1 : (int)ms);
        ++done;
    }
    printf("floor_cycle: %ld cycles, %ld answered, pixel %08x\n", done, answered,
           (unsigned)image[(kHeight - 1) * kWidth + kWidth / 2]);
    free(image);
    return 0;
}
