// The per-hour figures of a host's past days, read from its log files in the program's folder
// and kept, so that reopening the history window or switching its colouring does not read
// again. The application owns the store (it outlives the history window).
//
// Threads: every member function belongs to the thread that owns the store (the window's
// thread), and the signals arrive there. Request lists the folder on that thread (one
// directory listing), then reads only the files whose (size, modification time) differ from
// what the store holds on up to two threads of its own; each file's figures come back as a
// queued call. A newer Request replaces a running one: files not begun yet are not read, the
// ones being read are finished (at most kDayLogReadLimit each) and still kept. The destructor
// abandons the reads in hand (they stop within one chunk) and waits for that (no result
// reaches a destroyed store).
//
// A file that grew (a different size or modification time — today's log keeps growing while
// the program runs) is read again; a file that is gone from the folder drops out at the next
// listing. Garbage rows are skipped as ReadDayLog skips them.
#pragma once

#include "HostLogFiles.h"
#include "HourFigures.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class HistoryStore final : public QObject {
    Q_OBJECT
public:
    // folder holds the log files (the program's folder, ending in "/" or not).
    explicit HistoryStore(QString folder, QObject* parent = nullptr);
    ~HistoryStore() override;

    QString Folder() const { return folder_; }

    // Lists the folder for host and brings the figures of the days first to last (both
    // included, in either order) up to date. Loaded follows, always as a queued call, also when
    // nothing had to be read. A request still running is replaced (it never sends Loaded).
    void Request(const QString& host, QDate first, QDate last);

    // The held figures of host's day; nullptr when the last listing found no file for that day,
    // or the file has not been read yet, or could not be read. While a changed file is read
    // again, its previous figures are given. The pointer is valid until control returns to
    // the event loop (a result arriving may replace or drop the day).
    const DayHourFigures* Figures(const QString& host, QDate day) const;

    // The held figures of the days first to last that have them, ordered by day (for the CSV
    // export and the heatmap).
    std::vector<DayHourFigures> FiguresOver(const QString& host, QDate first, QDate last) const;

    // The days that had a file at the last listing for host (for the calendar), ascending.
    QList<QDate> DaysWithFiles(const QString& host) const;

    // The file of host's day as last listed (its path for the day chart's ReadDayLog).
    std::optional<HostLogFile> File(const QString& host, QDate day) const;

    // True from a Request that has files to read until its Loaded.
    bool IsLoading() const;

    // How many files this store has read in all (a diagnostic for tests and the benchmark).
    qint64 FilesRead() const { return filesRead_; }

signals:
    // Files of the current request read so far, of how many: (0, total) soon after the
    // request, then at most every 50 ms, and always (total, total) just before Loaded. Not sent
    // when nothing has to be read.
    void Progress(int filesDone, int filesTotal);
    // The figures of first to last (as requested, first <= last) are complete for host.
    void Loaded(QString host, QDate first, QDate last);

private:
    struct CachedDay {
        qint64 size = -1;
        QDateTime modified;
        bool readable = false;
        DayHourFigures figures;
    };
    struct HostCache {
        std::map<QDate, HostLogFile> listed; // the last listing
        std::map<QDate, CachedDay> days;     // what has been read
    };
    struct Job;      // one request's files, shared with its reading threads
    struct FileDone; // one file's figures on their way back

    void StartReading(quint64 requestId, const QString& host, std::vector<HostLogFile> files);
    void TakeResult(quint64 jobId, const FileDone& done);
    void RetireJob();
    void JoinFinishedRetired();

    QString folder_;
    QHash<QString, HostCache> hosts_;

    std::shared_ptr<Job> job_; // the running request, or nullptr
    std::vector<std::pair<std::shared_ptr<Job>, std::vector<std::thread>>> retired_;
    std::vector<std::thread> threads_;
    quint64 nextJobId_ = 1;
    quint64 currentRequest_ = 0;
    QString requestHost_;
    QDate requestFirst_;
    QDate requestLast_;
    int filesDone_ = 0;
    int filesTotal_ = 0;
    QElapsedTimer sinceProgress_;
    qint64 filesRead_ = 0;
};
