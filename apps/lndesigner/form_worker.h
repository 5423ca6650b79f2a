#pragma once
// Work on the form's data off the GUI thread. A query can take seconds (a large table, a slow
// server): the field list, the problems pane and the design-time preview open their datasets in
// a job of this kind, so the window goes on drawing and answering while the database works.
//
// A job never touches the form the window edits: it reads its own copy of it from the form's
// text (forms may be read on several threads at once; a copy belongs to the job's thread), opens
// what it needs there, and hands back what the window shows as a closure that runs on the GUI
// thread. A job that a newer one replaced, or that was cancelled, hands nothing back.
//
// Cancelling interrupts the SQLite statements of the copy (sqlite3_interrupt), so a running query
// stops at once; the destructor cancels and waits for the job only as long as that takes, so
// closing the window is never held up by a query (a backend without a way to interrupt it is left
// to finish on its own thread, with its copy, and hands nothing back).
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace linhagrafo {

class TComponent;

class TFormWorker {
public:
    // What a job gives the window: run on the GUI thread (Receiver's) when the job ends current.
    using TDone = std::function<void()>;
    // The job: the copy of the form, and whether it should stop (cancelled or replaced). A job
    // whose result needs the copy (a preview runs the report on it) takes it out of Copy, and it
    // goes with the result to the GUI thread; else the copy ends on the job's thread.
    using TWork = std::function<TDone(std::unique_ptr<TComponent>& Copy, const std::atomic<bool>& Stop)>;

    // Results are taken on Receiver's (the GUI) thread.
    explicit TFormWorker(QObject* Receiver);
    ~TFormWorker();
    TFormWorker(const TFormWorker&) = delete;
    TFormWorker& operator=(const TFormWorker&) = delete;

    // Starts Work on a thread of its own over the form read from Text (FileName, the form's file
    // or empty, resolves the relative names of its databases as when it is opened), with the
    // values typed for the parameters of its queries (by name, UTF-8). A job still running is
    // cancelled first. A form that does not read, or a Work that raises, gives Failed(message) on
    // the GUI thread instead, when Failed is set.
    void Run(std::string Text, std::string FileName, std::map<std::string, std::string> Params, TWork Work,
             std::function<void(const std::string&)> Failed = {});
    // Stops the running job: its SQLite statements are interrupted and its result dropped.
    void Cancel();
    // Whether a job was started and has not handed its result back (nor been cancelled).
    bool Busy() const;
    // How many jobs of the process did not stop when their worker went and were left to end on
    // their own (a backend that cannot be interrupted).
    static int Abandoned();

private:
    struct TJob;
    void TakeResult();
    QTimer* FTimer;
    std::shared_ptr<TJob> FJob;
    // Every job started and not yet joined, the current one among them.
    std::vector<std::shared_ptr<TJob>> FOld;
};

}  // namespace linhagrafo
