#include "form_worker.h"


#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "linhagrafo/config.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/report/generic_handlers.h"
#ifdef LINHAGRAFO_HAVE_SQLITE
#include <sqlite3.h>

#include "linhagrafo/data/sqlite_dataset.h"
#endif

namespace linhagrafo {

struct TFormWorker::TJob {
    std::atomic<bool> Stop{false};
    bool HandedBack = false;  // GUI thread only
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;  // under Mutex
#ifdef LINHAGRAFO_HAVE_SQLITE
    std::vector<sqlite3*> Handles;  // under Mutex: the copy's open connections
#endif
    TDone Result;           // under Mutex: what the job hands back
    std::thread Thread;

    void Interrupt() {
        Stop = true;
        std::lock_guard<std::mutex> lock(Mutex);
#ifdef LINHAGRAFO_HAVE_SQLITE
        for (sqlite3* h : Handles) sqlite3_interrupt(h);
#endif
    }
};

namespace {

std::atomic<int> AbandonedJobs{0};

#ifdef LINHAGRAFO_HAVE_SQLITE
void CollectConnections(TComponent& C, std::vector<TSQLiteConnection*>& Out) {
    if (auto* c = dynamic_cast<TSQLiteConnection*>(&C)) Out.push_back(c);
    for (TComponent* k : C.ComponentList()) CollectConnections(*k, Out);
}
#endif

}  // namespace

TFormWorker::TFormWorker(QObject* Receiver) : FTimer(new QTimer(Receiver)) {
    // The job's thread never touches a Qt object: the GUI thread takes its result when it ends.
    FTimer->setInterval(15);
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] { TakeResult(); });
}

void TFormWorker::TakeResult() {
    if (!FJob) {
        FTimer->stop();
        return;
    }
    TDone done;
    {
        std::lock_guard<std::mutex> lock(FJob->Mutex);
        if (!FJob->Finished) return;
        done = std::move(FJob->Result);
    }
    FTimer->stop();
    FJob->HandedBack = true;
    if (done) done();
}

TFormWorker::~TFormWorker() {
    Cancel();
    delete FTimer;
    // Every job this worker started, the current one and those it replaced, is waited for as long
    // as an interrupted statement takes to give up; one that does not stop by then goes on alone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (auto& job : FOld) {
        std::unique_lock<std::mutex> lock(job->Mutex);
        const bool ended = job->Ended.wait_until(lock, deadline, [&] { return job->Finished; });
        lock.unlock();
        if (ended) job->Thread.join();
        else {
            job->Thread.detach();
            ++AbandonedJobs;
        }
    }
}

void TFormWorker::Cancel() {
    if (!FJob) return;
    FJob->Interrupt();
    FJob.reset();
}

int TFormWorker::Abandoned() { return AbandonedJobs; }

bool TFormWorker::Busy() const { return FJob && !FJob->HandedBack; }

void TFormWorker::Run(std::string Text, std::string FileName, std::map<std::string, std::string> Params, TWork Work,
                      std::function<void(const std::string&)> Failed) {
    Cancel();
    // The jobs that ended are joined now; the others wait for the destructor.
    for (auto it = FOld.begin(); it != FOld.end();) {
        std::unique_lock<std::mutex> lock((*it)->Mutex);
        if (!(*it)->Finished) {
            ++it;
            continue;
        }
        lock.unlock();
        (*it)->Thread.join();
        it = FOld.erase(it);
    }
    auto job = std::make_shared<TJob>();
    FJob = job;
    FOld.push_back(job);
    FTimer->start();
    job->Thread = std::thread([job, Text = std::move(Text), FileName = std::move(FileName),
                               Params = std::move(Params), Work = std::move(Work), Failed = std::move(Failed)] {
        TDone done;
        {
            std::unique_ptr<TComponent> copy;
            try {
                RegisterGenericHandlers(Text);
                copy = ReadForm(Text, FileName.empty() ? std::string(Tr("(untitled)")) : FileName);
                for (const auto& [name, value] : Params) {
                    try {
                        SetFormParam(*copy, name, Utf8ToCp1252(value));
                    } catch (const std::exception&) {
                        // A value the parameter refused was told when it was typed.
                    }
                }
#ifdef LINHAGRAFO_HAVE_SQLITE
                // Each database is connected first, so that Cancel can interrupt what runs on it.
                std::vector<TSQLiteConnection*> connections;
                CollectConnections(*copy, connections);
                for (TSQLiteConnection* c : connections) {
                    if (job->Stop) break;
                    try {
                        c->Open();
                    } catch (const std::exception&) {
                        continue;  // the dataset that uses it says why when it opens
                    }
                    std::lock_guard<std::mutex> lock(job->Mutex);
                    job->Handles.push_back(c->Handle());
                }
#endif
                if (!job->Stop) done = Work(copy, job->Stop);
            } catch (const std::exception& e) {
                if (Failed) done = [Failed, message = std::string(e.what())] { Failed(message); };
            }
            {
                std::lock_guard<std::mutex> lock(job->Mutex);
#ifdef LINHAGRAFO_HAVE_SQLITE
                job->Handles.clear();
#endif
            }
            // The copy goes here, on its own thread, before the job says it ended.
        }
        std::lock_guard<std::mutex> lock(job->Mutex);
        if (!job->Stop) job->Result = std::move(done);
        job->Finished = true;
        job->Ended.notify_all();
    });
}

}  // namespace linhagrafo
