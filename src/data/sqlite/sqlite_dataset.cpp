#include "linhagrafo/data/sqlite_dataset.h"

#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "dataset_p.h"
#include "sql_text_p.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// The most bytes a value of a report's connection may hold (SQLITE_LIMIT_LENGTH).
constexpr int kMostReportValueBytes = 64 << 20;

struct TStmtCloser {
    void operator()(sqlite3_stmt* S) const { sqlite3_finalize(S); }
};
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtCloser>;

std::string FromDb(const unsigned char* Text, int Bytes) {
    if (!Text) return {};
    return Utf8ToCp1252Lossy(std::string_view(reinterpret_cast<const char*>(Text), static_cast<size_t>(Bytes)));
}

// A value without a kind of its column (an expression's) is read as what SQLite holds.
TFieldType TypeOfValue(int SqliteType) {
    switch (SqliteType) {
        case SQLITE_INTEGER: return ftLargeint;
        case SQLITE_FLOAT: return ftFloat;
        case SQLITE_BLOB: return ftBlob;
        case SQLITE_TEXT: return ftString;
        default: return ftUnknown;
    }
}

// The text storage of V, emptied, keeping the capacity it had from the last record.
std::string& TextOf(TFieldValue& V) {
    if (auto* s = std::get_if<std::string>(&V)) {
        s->clear();
        return *s;
    }
    return V.emplace<std::string>();
}

// The day of an ISO date "YYYY-MM-DD" (what a DATE column holds), read from SQLite's own bytes.
bool IsoDateOf(const unsigned char* T, int Bytes, TDateTime& Day) {
    if (Bytes != 10 || T[4] != '-' || T[7] != '-') return false;
    unsigned d[8];
    int k = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        d[k] = static_cast<unsigned>(T[i] - '0');
        if (d[k++] > 9) return false;
    }
    return TryEncodeDate(static_cast<int>(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]), static_cast<int>(d[4] * 10 + d[5]),
                         static_cast<int>(d[6] * 10 + d[7]), Day);
}

// A column's value, into V, in the storage of its kind. SQLite lets any column hold any value: a
// number in a TEXT column or a fraction in an INTEGER one stays a number, so it prints in the
// format settings' form ("89,9") instead of SQLite's text of it ("89.9"). Returns false when V is
// text that ConvertToFieldType has yet to put into the column's kind: that reads the process's
// format settings, so it is left to the dataset's own thread. Reads nothing but the statement.
bool ReadColumn(sqlite3_stmt* S, int Col, TFieldType Type, TFieldValue& V) {
    // The column's value is looked up once and its parts read from it. The value is not protected
    // by a mutex of its own, which is safe here: the connection has no mutex per call and one user
    // at a time (the dataset's thread or its read-ahead worker), as with the sqlite3_column_ calls.
    sqlite3_value* value = sqlite3_column_value(S, Col);
    const int kind = sqlite3_value_type(value);
    if (kind == SQLITE_NULL) {
        V = std::monostate{};
        return true;
    }
    if (IsBinaryFieldType(Type) || (Type == ftUnknown && kind == SQLITE_BLOB)) {
        const void* p = sqlite3_value_blob(value);
        const int n = sqlite3_value_bytes(value);
        TextOf(V).assign(static_cast<const char*>(p), static_cast<size_t>(n));
        return true;
    }
    if (kind == SQLITE_INTEGER) {
        V = static_cast<int64_t>(sqlite3_value_int64(value));
        if (IsIntegerFieldType(Type)) return true;  // in its kind's storage already
    } else if (kind == SQLITE_FLOAT) {
        V = static_cast<long double>(sqlite3_value_double(value));
        if (IsFloatFieldType(Type)) return true;
    } else {
        const unsigned char* text = sqlite3_value_text(value);
        const int bytes = sqlite3_value_bytes(value);
        // Dates stored as ISO text are read at once, without the text in between.
        TDateTime day = 0;
        if (text && IsDateFieldType(Type) && IsoDateOf(text, bytes, day)) {
            V = static_cast<long double>(day);
            return true;
        }
        std::string& out = TextOf(V);
        if (text) AppendUtf8ToCp1252Lossy(out, std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
        // Text in a text column is never read as a number.
        return IsTextFieldType(Type);
    }
    // Booleans as 0/1, integers in REAL columns, day numbers: the kind decides (no settings read).
    if (!IsTextFieldType(Type)) ConvertToFieldType(V, Type);
    return true;
}

// Reads the statement's current row into Values (one per column).
bool ReadColumns(sqlite3_stmt* S, const std::vector<TFieldType>& Types, std::vector<TFieldValue>& Values) {
    const size_t cols = Types.size();
    Values.resize(cols);
    bool whole = true;
    for (size_t c = 0; c < cols; ++c) whole = ReadColumn(S, static_cast<int>(c), Types[c], Values[c]) && whole;
    return whole;
}

// The conversions ReadColumn left (see there).
void FinishColumns(const std::vector<TFieldType>& Types, std::vector<TFieldValue>& Values) {
    for (size_t c = 0; c < Types.size() && c < Values.size(); ++c)
        if (!IsTextFieldType(Types[c])) ConvertToFieldType(Values[c], Types[c]);
}

// Records read ahead of a dataset: a worker thread steps the statement and reads rows into blocks,
// which it hands over whole (one lock per block, not per row); the dataset takes them, reads its
// records from them and gives them back once it has moved past them. A block holds its rows'
// values as bytes one after another (Encode), which the dataset copies into its own record's
// storage: the values cross from one processor to the other once, in order, and neither thread
// writes into strings the other one wrote last. (Handing over the values' own storage instead,
// each record's strings going one way and the record before's coming back, moved the cache lines
// of every string between the processors both ways: a print of 10^6 rows on two processors took
// about 1.54 s of processor time in most runs against 1.10 s in the others; with the bytes, 1.31
// against 1.14 s, in pairs measured in one run.) While the worker runs it is
// the statement's and the connection's only user; Pause stops it and waits for it, keeping the
// rows it read, and the dataset may then step on itself (StepOne) or start it again.
class TReadAhead {
public:
    static constexpr size_t BlockRows = 256;
    static constexpr size_t Blocks = 8;
    // A block also ends once its rows hold this many bytes of text and blobs: wide rows (memos,
    // pictures) are held a few at a time, so the queue stays within a few megabytes whatever
    // the rows are.
    static constexpr size_t BlockBytes = size_t{1} << 20;

    // Next: the index of the row the statement gives at its next step.
    TReadAhead(sqlite3* Db, sqlite3_stmt* Stmt, const std::vector<TFieldType>& Types, int Next)
        : FDb(Db), FStmt(Stmt), FTypes(Types), FHeldFirst(Next), FHeldEnd(Next), FStepped(Next) {
        for (size_t i = 0; i < Blocks; ++i) FFree.push_back(NewBlock());
    }
    ~TReadAhead() { Pause(); }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // How the statement ended, once the worker stopped at it.
    enum TEnd { eNone, eDone, eStepFailed, eReadFailed };

    // Keeps the statement's current row (index Next - 1) with the rows read ahead.
    void HoldCurrent() {
        TRowBlock* b = FreeBlock();
        b->Count = 0;
        b->Data.clear();
        Add(*b, ReadColumns(FStmt, FTypes, FScratch), FScratch);
        FHeld.push_back(b);
        --FHeldFirst;
    }

    // False when no thread could be made (the dataset then steps on itself).
    bool Start() {
        if (FThread.joinable() || FEnd != eNone) return true;
        FStop.store(false, std::memory_order_relaxed);
        FExited = false;
        try {
            FThread = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // Stops the worker and waits for it; every row it read is held afterwards.
    void Pause() {
        if (!FThread.joinable()) return;
        FStop.store(true, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> l(FMutex);
            FStopAsked = true;
        }
        FCanFill.notify_all();
        FThread.join();
        FStopAsked = false;
        TakeFilled(false);
    }

    // Whether the worker runs (one that reached the statement's end was waited for by Take).
    bool Running() const { return FThread.joinable(); }
    int HeldFirst() const { return FHeldFirst; }
    int HeldEnd() const { return FHeldEnd; }
    // Rows the statement has been stepped over (its current row is Stepped() - 1).
    int Stepped() const { return FStepped; }
    TEnd End() const { return FEnd; }
    const std::string& StepError() const { return FError; }

    // Takes the blocks the worker filled; when there are none, waits while it runs (for two, or
    // its end).
    void Take() { TakeFilled(true); }

    // Steps the statement once on the calling thread (no worker running), holding the row.
    void StepOne() {
        TRowBlock* b = FHeld.empty() || Full(*FHeld.back()) ? nullptr : FHeld.back();
        if (!b) {
            b = FreeBlock();
            b->Count = 0;
            b->Data.clear();
            FHeld.push_back(b);
        }
        const int before = FStepped;
        try {
            FEnd = StepInto(*b, FStepped, FError, FScratch);
        } catch (...) {
            FEnd = eReadFailed;  // as from the worker: the dataset reads this row itself
        }
        if (FEnd == eNone) FHeldEnd += FStepped - before;
    }

    // Copies row Index (held) into Values, into the storage Values has; false when the row is
    // not held (it is read again from the statement). Finished: ReadColumn read every value whole.
    bool TakeRow(int Index, std::vector<TFieldValue>& Values, bool& Finished) {
        if (Index < FHeldFirst || Index >= FHeldEnd) return false;
        size_t at = static_cast<size_t>(Index - FHeldFirst);
        for (TRowBlock* b : FHeld) {
            if (at < b->Count) {
                Finished = b->Index->State[at] == eWhole;
                Decode(b->Data.data() + b->Index->Start[at], Values);
                return true;
            }
            at -= b->Count;
        }
        return false;
    }

    // Gives back the blocks wholly before row Index (the last block held stays).
    void Release(int Index) {
        if (FHeld.size() < 2 || FHeldFirst + static_cast<int>(FHeld.front()->Count) > Index) return;
        bool wake;
        {
            std::lock_guard<std::mutex> l(FMutex);
            while (FHeld.size() > 1 && FHeldFirst + static_cast<int>(FHeld.front()->Count) <= Index) {
                FHeldFirst += static_cast<int>(FHeld.front()->Count);
                FFree.push_back(FHeld.front());
                FHeld.pop_front();
            }
            wake = FWorkerWaits && FFree.size() >= Blocks / 2;
        }
        if (wake) FCanFill.notify_one();
    }

private:
    enum TRowState : char { eWhole, eUnfinished };
    // Cache lines of their own. The worker writes a block at every row it reads (the bytes, their
    // length, the row's start and state, the count) while the dataset's thread reads the block
    // before it: blocks that lay side by side in the store, and parts that the allocator placed
    // next to other blocks' or the dataset's objects, shared lines that then moved between the two
    // processors at every row, in some runs more than in others.
    static constexpr size_t Line = 64;
    // Bytes in storage of whole lines, aligned to a line: no neighbour shares one.
    class TBytes {
    public:
        TBytes() = default;
        TBytes(const TBytes&) = delete;
        TBytes& operator=(const TBytes&) = delete;
        ~TBytes() { Free(); }
        const char* data() const { return FData; }
        size_t size() const { return FSize; }
        void clear() { FSize = 0; }
        void append(const char* P, size_t N) {
            if (N == 0) return;
            if (FSize + N > FCapacity) Grow(FSize + N);
            std::memcpy(FData + FSize, P, N);
            FSize += N;
        }
        void push_back(char C) { append(&C, 1); }

    private:
        void Grow(size_t Need) {
            size_t cap = std::max<size_t>(FCapacity * 2, 16 * 1024);
            while (cap < Need) cap *= 2;
            char* d = static_cast<char*>(::operator new(cap, std::align_val_t{Line}));
            if (FSize) std::memcpy(d, FData, FSize);
            Free();
            FData = d;
            FCapacity = cap;
        }
        void Free() {
            if (FData) ::operator delete(FData, std::align_val_t{Line});
            FData = nullptr;
        }
        char* FData = nullptr;
        size_t FSize = 0, FCapacity = 0;
    };
    struct alignas(Line) TRowIndex {
        uint32_t Start[BlockRows];  // where each row begins in Data
        TRowState State[BlockRows];
    };
    struct alignas(Line) TRowBlock {
        TBytes Data;  // the rows' values, one after another (Encode)
        std::unique_ptr<TRowIndex> Index = std::make_unique<TRowIndex>();
        size_t Count = 0;
    };
    static_assert(sizeof(TRowIndex) % Line == 0 && sizeof(TRowBlock) % Line == 0);
    static bool Full(const TRowBlock& B) { return B.Count == BlockRows || B.Data.size() >= BlockBytes; }

    // A value as bytes: its kind (the variant's index), then an 8-byte integer, a long double, a
    // bool's byte, or a text's 4-byte length and its bytes.
    static void EncodeValue(const TFieldValue& v, TBytes& Data) {
        Data.push_back(static_cast<char>(v.index()));
        auto put = [&](const void* P, size_t N) { Data.append(static_cast<const char*>(P), N); };
        if (const auto* t = std::get_if<std::string>(&v)) {
            const uint32_t n = static_cast<uint32_t>(t->size());
            put(&n, sizeof n);
            put(t->data(), t->size());
        } else if (const auto* i = std::get_if<int64_t>(&v)) {
            put(i, sizeof *i);
        } else if (const auto* f = std::get_if<long double>(&v)) {
            put(f, sizeof *f);
        } else if (const auto* b = std::get_if<bool>(&v)) {
            Data.push_back(static_cast<char>(*b ? 1 : 0));
        }
    }
    static void Encode(const std::vector<TFieldValue>& Row, TBytes& Data) {
        for (const TFieldValue& v : Row) EncodeValue(v, Data);
    }
    // The values of the row at P into Values, a text into the string a value holds already.
    void Decode(const char* P, std::vector<TFieldValue>& Values) const {
        Values.resize(FTypes.size());
        for (TFieldValue& v : Values) {
            const char kind = *P++;
            switch (kind) {
                case 1: {
                    uint32_t n;
                    std::memcpy(&n, P, sizeof n);
                    P += sizeof n;
                    if (auto* t = std::get_if<std::string>(&v))
                        t->assign(P, n);
                    else
                        v.emplace<std::string>(P, n);
                    P += n;
                    break;
                }
                case 2: {
                    int64_t i;
                    std::memcpy(&i, P, sizeof i);
                    P += sizeof i;
                    v = i;
                    break;
                }
                case 3: {
                    long double f;
                    std::memcpy(&f, P, sizeof f);
                    P += sizeof f;
                    v = f;
                    break;
                }
                case 4: v = *P++ != 0; break;
                default: v = std::monostate{}; break;
            }
        }
    }
    // Row (read whole or not) as B's next row.
    static void Add(TRowBlock& B, bool Whole, const std::vector<TFieldValue>& Row) {
        B.Index->Start[B.Count] = static_cast<uint32_t>(B.Data.size());
        B.Index->State[B.Count] = Whole ? eWhole : eUnfinished;
        Encode(Row, B.Data);
        ++B.Count;
    }

    // Steps the statement once: a row is read into B (through Scratch, the calling thread's own
    // values; Stepped counts it) and eNone returned, or the end is returned (the error's message
    // in Error). A row that cannot be read throws, with the statement on it and Stepped counting
    // it.
    TEnd StepInto(TRowBlock& B, int& Stepped, std::string& Error, std::vector<TFieldValue>& Scratch) {
        const int rc = sqlite3_step(FStmt);
        if (rc != SQLITE_ROW) {
            if (rc == SQLITE_DONE) return eDone;
            Error = sqlite3_errmsg(FDb);
            return eStepFailed;
        }
        ++Stepped;
        Add(B, ReadColumns(FStmt, FTypes, Scratch), Scratch);
        return eNone;
    }

    TRowBlock* NewBlock() {
        TRowBlock& b = FStore.emplace_back();
        return &b;
    }

    // A free block for the dataset's own thread (no worker running).
    TRowBlock* FreeBlock() {
        std::lock_guard<std::mutex> l(FMutex);
        if (FFree.empty()) return NewBlock();
        TRowBlock* b = FFree.back();
        FFree.pop_back();
        return b;
    }

    void TakeFilled(bool Wait) {
        std::unique_lock<std::mutex> l(FMutex);
        if (Wait && FFilled.empty() && !FExited) {
            // Woken when a quarter of the blocks are filled, not at every block: each wait
            // costs a wake-up of this thread.
            FTakerWaits = true;
            FCanTake.wait(l, [&] { return FFilled.size() >= Blocks / 4 || FExited; });
            FTakerWaits = false;
        }
        while (!FFilled.empty()) {
            TRowBlock* b = FFilled.front();
            FFilled.pop_front();
            FHeld.push_back(b);
            FHeldEnd += static_cast<int>(b->Count);
        }
        if (!FExited) return;
        FEnd = FWorkerEnd;
        FStepped = FWorkerStepped;
        if (FEnd == eStepFailed) FError = FWorkerError;
        l.unlock();
        if (FThread.joinable()) FThread.join();  // it has left Work
    }

    // The worker: fills free blocks until the statement ends, a row cannot be read or it is asked
    // to stop. Only the statement and the blocks it took are touched outside the lock.
    void Work() {
        TEnd end = eNone;
        std::string error;
        int stepped = FStepped;
        TRowBlock* b = nullptr;
        std::vector<TFieldValue> scratch;  // this thread's own: its strings never cross over
        // Gives the block to the dataset; true when it waits for as many as it was promised.
        auto handOver = [&] {
            if (!b) return false;
            std::lock_guard<std::mutex> l(FMutex);
            if (b->Count > 0)
                FFilled.push_back(b);
            else
                FFree.push_back(b);
            b = nullptr;
            return FTakerWaits && FFilled.size() >= Blocks / 4;
        };
        try {
            while (end == eNone) {
                {
                    std::unique_lock<std::mutex> l(FMutex);
                    if (FFree.empty()) {
                        // Woken when half the blocks are free again, not at every block.
                        FWorkerWaits = true;
                        FCanFill.wait(l, [&] { return FStopAsked || FFree.size() >= Blocks / 2; });
                        FWorkerWaits = false;
                    }
                    if (FStopAsked) break;
                    b = FFree.back();
                    FFree.pop_back();
                }
                b->Count = 0;
                b->Data.clear();
                while (end == eNone && !Full(*b) && !FStop.load(std::memory_order_relaxed))
                    end = StepInto(*b, stepped, error, scratch);
                if (handOver()) FCanTake.notify_one();
                if (FStop.load(std::memory_order_relaxed)) break;
            }
        } catch (...) {
            // The statement is on a row that could not be read: the dataset reads it itself.
            end = eReadFailed;
            handOver();
        }
        {
            std::lock_guard<std::mutex> l(FMutex);
            FWorkerEnd = end;
            FWorkerStepped = stepped;
            FWorkerError = std::move(error);
            FExited = true;
        }
        FCanTake.notify_one();
    }

    sqlite3* const FDb;
    sqlite3_stmt* const FStmt;
    const std::vector<TFieldType>& FTypes;
    std::deque<TRowBlock> FStore;  // every block; a deque keeps them where they are
    // The dataset's side: blocks taken, in order; rows [FHeldFirst, FHeldEnd) are in them.
    std::deque<TRowBlock*> FHeld;
    int FHeldFirst, FHeldEnd, FStepped;
    TEnd FEnd = eNone;
    std::string FError;
    std::vector<TFieldValue> FScratch;  // the dataset's thread's, for the rows it steps itself
    std::thread FThread;
    // Read by the worker at every row, written when it is asked to stop: a line of its own.
    alignas(Line) std::atomic<bool> FStop{false};
    // Under FMutex: what passes between the two (taken once a block), apart from the dataset's side.
    alignas(Line) std::mutex FMutex;
    std::condition_variable FCanFill, FCanTake;
    std::vector<TRowBlock*> FFree;
    std::deque<TRowBlock*> FFilled;
    bool FStopAsked = false, FWorkerWaits = false, FTakerWaits = false, FExited = false;
    TEnd FWorkerEnd = eNone;
    int FWorkerStepped = 0;
    std::string FWorkerError;
};

// A statement whose step failed goes back to its start: SQLite would start it again at its next
// step, and the rows from its first would be taken for the records after the one that failed. So
// a move after the error (a retry after SQLITE_BUSY, a loop that goes on) steps from the start to
// its record, and meets the same error there when it was no passing one.
void RewindFailed(sqlite3_stmt* Stmt, int& Row, bool& Done) {
    sqlite3_reset(Stmt);
    Row = -1;
    Done = false;
}

// Rows reached one after another before a read-ahead starts: below that a thread costs more
// than it gives.
constexpr int ReadAheadFrom = 256;

// Whether a read-ahead may run: the process may run on more than one processor (it needs a second
// one), and the SQLite it runs on was built for threads (a single-thread build has no locking at
// all, so a connection may not be stepped on another thread even one user at a time).
bool ReadAheadPossible() {
    if (sqlite3_threadsafe() == 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSQLiteConnection

LG_DEFINE_CLASS(TSQLiteConnection, TComponent, [](TClassBuilder<TSQLiteConnection>& b) {
    b.String("DatabaseName", &TSQLiteConnection::DatabaseName, &TSQLiteConnection::SetDatabaseName).DefaultText("");
    b.Boolean("Connected", &TSQLiteConnection::Connected, &TSQLiteConnection::SetConnected).Default(0);
    b.Boolean("AllowWrites", &TSQLiteConnection::AllowWrites, &TSQLiteConnection::SetAllowWrites).Default(0).NotStored();
})

TSQLiteConnection::TSQLiteConnection(TComponent* AOwner) : TComponent(AOwner) {}

TSQLiteConnection::~TSQLiteConnection() {
    Destroying();  // no handler runs from here on
    auto sets = FDataSets;
    for (TSQLiteDataSet* ds : sets) DetachFromGoingConnection(ds);
    if (FHandle) sqlite3_close_v2(FHandle);
}

void TSQLiteConnection::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    SetConnected(false);
    FDatabaseName = Value;
    // A form names its database relative to the form's own folder; the property keeps the name
    // as written, so saving the form gives it back.
    FFileName = ResolveFormPath(Value);
}

void TSQLiteConnection::SetAllowWrites(bool Value) {
    // A form is data from someone else: what it says here is not taken.
    if (HasState(csLoading) || Value == FAllowWrites) return;
    SetConnected(false);
    FAllowWrites = Value;
}

namespace {

// PRAGMAs that a dataset may run with an argument: they only describe the schema.
bool IsDescribingPragma(std::string_view Name) {
    static constexpr std::string_view names[] = {"table_info",  "table_xinfo",      "table_list",
                                                 "index_list",  "index_info",       "index_xinfo",
                                                 "foreign_key_list", "foreign_key_check", "integrity_check",
                                                 "quick_check", "pragma_list",      "function_list"};
    const std::string lower = LowerCase(std::string(Name));
    return std::find(std::begin(names), std::end(names), lower) != std::end(names);
}

}  // namespace

int TSQLiteConnection::Authorize(void* Self, int Action, const char* A, const char* B, const char*, const char*) {
    auto* conn = static_cast<const TSQLiteConnection*>(Self);
    if (conn->FInExec) return SQLITE_OK;
    switch (Action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            conn->FRefusal = Tr("a report's statement may not attach or detach a database");
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            if (B && !IsDescribingPragma(A ? A : "")) {
                conn->FRefusal = TrFormat("a report's statement may not set PRAGMA %1", {std::string(A ? A : "")});
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

std::string TSQLiteConnection::LastError() const {
    if (!FRefusal.empty()) return std::exchange(FRefusal, std::string());
    return FHandle ? sqlite3_errmsg(FHandle) : "not connected";
}

sqlite3_stmt* TSQLiteConnection::PrepareRead(const std::string& Utf8SQL, const char** Tail) const {
    FRefusal.clear();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(FHandle, Utf8SQL.c_str(), static_cast<int>(Utf8SQL.size()), &raw, Tail) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw EDatabaseError(TrFormat("SQL error: %1", {LastError()}));
    }
    // A dataset reads: a statement that would change a database file (VACUUM INTO, DELETE ...
    // RETURNING) is refused before it runs, whatever the connection allows.
    if (raw && !sqlite3_stmt_readonly(raw)) {
        sqlite3_finalize(raw);
        throw EDatabaseError(Tr("SQL error: a report's statement may only read, and this one writes"));
    }
    return raw;
}

void TSQLiteConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TSQLiteConnection::SetConnected(bool Value) {
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (!Value) {
        Quiesce(nullptr);
        auto sets = FDataSets;
        for (TSQLiteDataSet* ds : sets) ds->Close();
        sqlite3_close_v2(FHandle);
        FHandle = nullptr;
        return;
    }
    const std::string prefix = "Cannot open database \"" + FFileName + "\": ";
    if (FDatabaseName.empty()) throw EDatabaseError(Tr("Cannot open a database without a DatabaseName"));
    sqlite3* db = nullptr;
    // Never created: a mistyped name must be an error, not a new empty database.
    // No mutex per call: a connection and its datasets, like every component, are used by one
    // thread at a time.
    // Read-only unless the application asked for writes: a report never changes its database.
    const int mode = FAllowWrites ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(FFileName.c_str(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw EDatabaseError(prefix + msg);
    }
    // SQLite reads the file lazily; reading the schema now names a file that is no database here.
    char* err = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw EDatabaseError(prefix + msg);
    }
    // A report's value is text for a line: none of more than 64 MiB is made (an error of the
    // statement, "string or blob too big", or no value from SQLite's printf) instead of gigabytes
    // made and converted. An application that writes keeps SQLite's own limit for what it stores.
    if (!FAllowWrites) sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMostReportValueBytes);
    // Even with writes allowed, only ExecSQL writes: the datasets' statements run under query_only.
    if (FAllowWrites && sqlite3_exec(db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw EDatabaseError(prefix + msg);
    }
    sqlite3_set_authorizer(db, &TSQLiteConnection::Authorize, this);
    FHandle = db;
}

sqlite3* TSQLiteConnection::Handle() const {
    Quiesce(nullptr);
    FHandleGiven = true;
    return FHandle;
}

void TSQLiteConnection::Quiesce(const TSQLiteDataSet* User) const {
    if (FReader && FReader != User) FReader->YieldConnection();
}

void TSQLiteConnection::ExecSQL(const std::string& SQL) {
    SetConnected(true);
    Quiesce(nullptr);
    const std::string who = Name().empty() ? std::string() : Name() + ": ";
    // The application asked for writes: query_only is lifted for these statements alone.
    struct TWriting {
        TSQLiteConnection& Conn;
        explicit TWriting(TSQLiteConnection& C) : Conn(C) {
            if (!Conn.FAllowWrites) return;
            Conn.FInExec = true;
            sqlite3_exec(Conn.FHandle, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
        }
        ~TWriting() {
            if (!Conn.FInExec) return;
            sqlite3_exec(Conn.FHandle, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
            Conn.FInExec = false;
        }
    } writing(*this);
    FRefusal.clear();
    char* err = nullptr;
    const int rc = sqlite3_exec(FHandle, Cp1252ToUtf8(SQL).c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = !FRefusal.empty() ? LastError() : err ? err : sqlite3_errmsg(FHandle);
        sqlite3_free(err);
        FRefusal.clear();
        if ((rc & 0xff) == SQLITE_READONLY && !FAllowWrites)
            msg = TrFormat("the connection only reads (AllowWrites is off): %1", {msg});
        throw EDatabaseError(TrFormat("%1SQL error: %2", {who, msg}));
    }
}

// ---------------------------------------------------------------------------------------------
// TSQLiteDataSet

LG_DEFINE_ABSTRACT_CLASS(TSQLiteDataSet, TSQLDataSet, [](TClassBuilder<TSQLiteDataSet>& b) {
    b.Reference<TSQLiteConnection>("Connection", &TSQLiteDataSet::Connection, &TSQLiteDataSet::SetConnection);
})

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TSQLDataSet(AOwner) {}

TSQLiteDataSet::~TSQLiteDataSet() {
    EndForDestruction();
    MoveToConnection<TSQLiteDataSet, TSQLiteConnection>(this, FConnection, nullptr, &TSQLiteConnection::FDataSets);
}

void TSQLiteDataSet::SetConnection(TSQLiteConnection* Value) {
    if (Value == FConnection) return;
    // While a form loads, its reference is resolved after Active was read: closing then would
    // forget that the form opens the dataset.
    if (!HasState(csLoading)) Close();
    MoveToConnection(this, FConnection, Value, &TSQLiteConnection::FDataSets);
}

void TSQLiteDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TSQLDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FConnection) SetConnection(nullptr);
}

void TSQLiteDataSet::Connect() { FConnection->SetConnected(true); }

// The statement of an open dataset and where it stands. Rows [0, Prefix.size()) are held; the
// statement is on row Row (readable unless Done); Count is the number of rows once known.
// While Ahead is there, the rows come through it and Row and Done are left as they were when it
// started; ending it sets them to where the worker left the statement. NoAhead: another user of
// the connection stopped a read-ahead, which does not start again until the statement runs again.
struct TSQLiteDataSet::TCursor final : TSQLCursor {
    TCursor(const TSQLiteDataSet& DS, TStmt Statement) : TSQLCursor(DS), Self(DS), Stmt(std::move(Statement)) {}
    ~TCursor() override { Self.ReleaseReader(); }

    void Run(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) override {
        Self.RunStatement(Values, Columns);
    }
    bool HasRecord(int Index) override { return Self.CursorHasRecord(Index); }
    int RecordCount() override { return Self.CursorRecordCount(); }
    void GetRecord(int Index, std::vector<TFieldValue>& Record) override { Self.CursorGetRecord(Index, Record); }
    void Close() override { Self.EndReadAhead(); }

    const TSQLiteDataSet& Self;
    TStmt Stmt;
    std::map<std::string, TFieldValue> Params;  // the values of the parameters, as the statement last ran
    std::vector<TFieldType> Types;
    size_t Untyped = 0;  // columns whose kind is still unknown
    std::vector<std::vector<TFieldValue>> Prefix;
    int Row = -1;
    bool Done = false;
    int Count = -1;
    bool NoAhead = false;
    std::unique_ptr<TReadAhead> Ahead;  // after Stmt: its worker stops before the statement goes
};

namespace {

// Rows held at open while a column without a declared type has shown only NULLs; past them the
// kinds are learned by a second pass over the statement that holds nothing.
constexpr size_t MaxPrefixRows = 64;

}  // namespace

TSQLiteDataSet::TCursor* TSQLiteDataSet::Cur() const { return static_cast<TCursor*>(Cursor()); }

void TSQLiteDataSet::ReleaseReader() const {
    if (FConnection && FConnection->FReader == this) FConnection->FReader = nullptr;
}

void TSQLiteDataSet::BindParams(sqlite3_stmt* Stmt, const std::map<std::string, TFieldValue>& values) const {
    sqlite3* db = FConnection->FHandle;
    const int params = sqlite3_bind_parameter_count(Stmt);
    for (int i = 1; i <= params; ++i) {
        const char* pn = sqlite3_bind_parameter_name(Stmt, i);
        if (!pn) DatabaseError(TrFormat("SQL error: unnamed parameter %1 cannot be bound by name", {IntToStr(i)}));
        const std::string name = UpperCase(Utf8ToCp1252Lossy(pn + 1));
        auto it = values.find(name);
        if (it == values.end()) DatabaseError(TrFormat("Parameter '%1' has no value", {std::string(pn + 1)}));
        const TFieldValue& v = it->second;
        int rc = SQLITE_OK;
        if (auto* s = std::get_if<std::string>(&v)) {
            const std::string u = Cp1252ToUtf8(*s);
            rc = sqlite3_bind_text(Stmt, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        } else if (auto* n = std::get_if<int64_t>(&v)) {
            rc = sqlite3_bind_int64(Stmt, i, *n);
        } else if (auto* f = std::get_if<long double>(&v)) {
            rc = sqlite3_bind_double(Stmt, i, static_cast<double>(*f));
        } else if (auto* b = std::get_if<bool>(&v)) {
            rc = sqlite3_bind_int(Stmt, i, *b ? 1 : 0);
        } else {
            rc = sqlite3_bind_null(Stmt, i);
        }
        if (rc != SQLITE_OK) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    }
}

std::unique_ptr<TSQLCursor> TSQLiteDataSet::NewCursor(const std::string& SQL) {
    FConnection->Quiesce(this);
    const std::string sql = Cp1252ToUtf8(SQL);
    const char* tail = nullptr;
    TStmt stmt;
    try {
        stmt.reset(FConnection->PrepareRead(sql, &tail));
    } catch (const EDatabaseError& e) {
        DatabaseError(e.Message());
    }
    if (!stmt) DatabaseError(Tr("SQL error: no statement to run"));
    if (tail && !Trim(std::string_view(tail, static_cast<size_t>(sql.c_str() + sql.size() - tail))).empty())
        DatabaseError(Tr("SQL error: only one statement may be run by a dataset"));
    return std::make_unique<TCursor>(*this, std::move(stmt));
}

void TSQLiteDataSet::RunStatement(const std::map<std::string, TFieldValue>& Values, std::vector<TSQLColumn>& Columns) const {
    EndReadAhead();
    FConnection->Quiesce(this);
    sqlite3* db = FConnection->FHandle;
    TCursor& cur = *Cur();
    sqlite3_stmt* stmt = cur.Stmt.get();
    // A master's move runs the statement prepared for the first record again with the new
    // record's values: the SQL text stays, so it is neither built nor prepared again.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    cur.Params = Values;
    BindParams(stmt, cur.Params);

    const int cols = sqlite3_column_count(stmt);
    Columns.assign(static_cast<size_t>(cols), TSQLColumn{});
    cur.Types.assign(static_cast<size_t>(cols), ftUnknown);
    for (int c = 0; c < cols; ++c) {
        const char* decl = sqlite3_column_decltype(stmt, c);
        TSQLColumn& column = Columns[static_cast<size_t>(c)];
        column.Name = Utf8ToCp1252Lossy(sqlite3_column_name(stmt, c));
        cur.Types[static_cast<size_t>(c)] = decl ? FieldTypeOfDeclaredType(decl, column.Size) : ftUnknown;
    }
    cur.Untyped = 0;
    for (auto t : cur.Types) cur.Untyped += t == ftUnknown;
    cur.Prefix.clear();
    cur.Row = -1;
    cur.Done = false;
    cur.Count = -1;
    cur.NoAhead = false;
    // The first row, and while a column without a declared type has shown only NULLs the rows
    // after it, held: such a column takes the kind of its first value that is not null, and the
    // rows before that value hold only NULLs there.
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            cur.Done = true;
            cur.Count = cur.Row + 1;
            break;
        }
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        ++cur.Row;
        for (int c = 0; cur.Untyped > 0 && c < cols; ++c)
            if (cur.Types[static_cast<size_t>(c)] == ftUnknown) {
                cur.Types[static_cast<size_t>(c)] = TypeOfValue(sqlite3_column_type(stmt, c));
                if (cur.Types[static_cast<size_t>(c)] != ftUnknown) --cur.Untyped;
            }
        if (cur.Untyped == 0) break;  // the statement stays on this row, read when reached
        cur.Prefix.emplace_back();
        ReadRow(cur.Prefix.back());
        if (cur.Prefix.size() == MaxPrefixRows) {
            LearnUntypedKinds();
            break;
        }
    }
    for (size_t c = 0; c < cur.Types.size(); ++c) {
        if (cur.Types[c] == ftUnknown) cur.Types[c] = ftString;
        Columns[c].Kind = cur.Types[c];
    }
}

void TSQLiteDataSet::LearnUntypedKinds() const {
    // A second statement over the same text and values, stepped to where every column has shown a
    // value or to the end; nothing is held, and the first statement stays where it is.
    TCursor& cur = *Cur();
    sqlite3* db = FConnection->FHandle;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sqlite3_sql(cur.Stmt.get()), -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt scan(raw);
    BindParams(scan.get(), cur.Params);
    const int cols = static_cast<int>(cur.Types.size());
    while (cur.Untyped > 0) {
        const int rc = sqlite3_step(scan.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        for (int c = 0; c < cols; ++c)
            if (cur.Types[static_cast<size_t>(c)] == ftUnknown) {
                cur.Types[static_cast<size_t>(c)] = TypeOfValue(sqlite3_column_type(scan.get(), c));
                if (cur.Types[static_cast<size_t>(c)] != ftUnknown) --cur.Untyped;
            }
    }
}

bool TSQLiteDataSet::StepTo(int Index) const {
    TCursor& cur = *Cur();
    sqlite3_stmt* stmt = cur.Stmt.get();
    FConnection->Quiesce(this);
    if (cur.Done || Index < cur.Row) {
        // An earlier record: the statement runs again from its start with the values it has.
        sqlite3_reset(stmt);
        cur.Row = -1;
        cur.Done = false;
    }
    while (cur.Row < Index) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            cur.Done = true;
            cur.Count = cur.Row + 1;
            return false;
        }
        if (rc != SQLITE_ROW) {
            const std::string error = sqlite3_errmsg(FConnection->FHandle);
            RewindFailed(stmt, cur.Row, cur.Done);
            DatabaseError(TrFormat("SQL error: %1", {error}));
        }
        ++cur.Row;
    }
    return true;
}

sqlite3* TSQLiteDataSet::ConnectionHandle() const {
    FConnection->Quiesce(this);
    return FConnection->FHandle;
}

bool TSQLiteDataSet::ShouldReadAhead(int Index) const {
    TCursor& cur = *Cur();
    // Forward one record at a time, well past the start, and no detail (its statement runs again
    // for every master record).
    if (Index < ReadAheadFrom || Index != cur.Row + 1 || cur.Done || cur.NoAhead ||
        static_cast<size_t>(Index) <= cur.Prefix.size() || FMasterLink.DataSource() || FConnection->FHandleGiven)
        return false;
    // Asked once per run of the statement.
    cur.NoAhead = !ReadAheadPossible();
    return !cur.NoAhead;
}

void TSQLiteDataSet::StartReadAhead() const {
    TCursor& cur = *Cur();
    FConnection->Quiesce(this);
    cur.Ahead = std::make_unique<TReadAhead>(FConnection->FHandle, cur.Stmt.get(), cur.Types, cur.Row + 1);
    // The current record stays at hand for a re-read, which would otherwise run the statement again.
    if (cur.Row >= 0) cur.Ahead->HoldCurrent();
    FConnection->FReader = this;
    if (!cur.Ahead->Start()) cur.NoAhead = true;
}

void TSQLiteDataSet::EndReadAhead() const {
    if (FConnection && FConnection->FReader == this) FConnection->FReader = nullptr;
    if (!Cur() || !Cur()->Ahead) return;
    TCursor& cur = *Cur();
    cur.Ahead->Pause();
    // The statement is where the worker (or the last StepOne) left it.
    cur.Row = cur.Ahead->Stepped() - 1;
    cur.Done = cur.Ahead->End() == TReadAhead::eDone;
    if (cur.Done) cur.Count = cur.Ahead->Stepped();
    cur.Ahead.reset();
}

void TSQLiteDataSet::YieldConnection() const {
    if (FConnection && FConnection->FReader == this) FConnection->FReader = nullptr;
    if (!Cur() || !Cur()->Ahead) return;
    Cur()->Ahead->Pause();
    Cur()->NoAhead = true;
}

bool TSQLiteDataSet::ReadAheadHas(int Index) const {
    TCursor& cur = *Cur();
    TReadAhead& ahead = *cur.Ahead;
    if (Index < ahead.HeldFirst()) return true;  // passed already (reading it runs the statement again)
    while (Index >= ahead.HeldEnd()) {
        // The rows up to here are passed: the worker gets their blocks back (the last one,
        // holding the current record, stays).
        ahead.Release(ahead.HeldEnd() - 1);
        if (ahead.Running()) {
            ahead.Take();
            continue;
        }
        switch (ahead.End()) {
            case TReadAhead::eDone:
                cur.Done = true;
                cur.Count = ahead.HeldEnd();
                return false;
            case TReadAhead::eStepFailed: {
                const std::string error = ahead.StepError();
                EndReadAhead();
                RewindFailed(cur.Stmt.get(), cur.Row, cur.Done);
                DatabaseError(TrFormat("SQL error: %1", {error}));
            }
            case TReadAhead::eReadFailed:
                // The statement is on the row that could not be read; it is read (and fails)
                // as without a read-ahead.
                EndReadAhead();
                return Index <= cur.Row || StepTo(Index);
            case TReadAhead::eNone:
                // Stopped: by this dataset (a count) it starts again, by another user of the
                // connection this dataset steps on itself.
                FConnection->Quiesce(this);
                if (!cur.NoAhead) {
                    FConnection->FReader = this;
                    if (ahead.Start()) break;
                    cur.NoAhead = true;
                }
                ahead.StepOne();
                break;
        }
    }
    return true;
}

bool TSQLiteDataSet::CursorHasRecord(int Index) const {
    if (Index < 0) return false;
    const TCursor& cur = *Cur();
    if (cur.Count >= 0 && Index >= cur.Count) return false;
    if (cur.Ahead) return ReadAheadHas(Index);
    if (Index <= cur.Row) return true;
    if (ShouldReadAhead(Index)) {
        StartReadAhead();
        return ReadAheadHas(Index);
    }
    // Stepped to even when the count is known: a row that cannot be reached fails the move here,
    // not the read after the cursor went onto it (and a count that the rows no longer match ends
    // where they end).
    return StepTo(Index);
}

int TSQLiteDataSet::CursorRecordCount() const {
    TCursor& cur = *Cur();
    if (cur.Count >= 0) return cur.Count;
    // The worker stops while the connection counts; it goes on when the records are reached.
    if (cur.Ahead) cur.Ahead->Pause();
    FConnection->Quiesce(this);
    // Counted by the database over the same statement and values, without reading the rows.
    sqlite3* db = FConnection->FHandle;
    std::string text = sqlite3_sql(cur.Stmt.get());
    const std::string counting = "SELECT count(*) FROM (\n" + text + "\n)";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, counting.c_str(), -1, &raw, nullptr) == SQLITE_OK && raw) {
        TStmt count(raw);
        BindParams(count.get(), cur.Params);
        if (sqlite3_step(count.get()) != SQLITE_ROW)
            DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
        cur.Count = static_cast<int>(sqlite3_column_int64(count.get(), 0));
        return cur.Count;
    }
    // A statement that cannot stand inside a FROM (a PRAGMA, say): its rows are stepped through
    // by a second statement and counted.
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt scan(raw);
    BindParams(scan.get(), cur.Params);
    int n = 0;
    for (int rc; (rc = sqlite3_step(scan.get())) != SQLITE_DONE; ++n)
        if (rc != SQLITE_ROW) DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    cur.Count = n;
    return n;
}

void TSQLiteDataSet::ReadRow(std::vector<TFieldValue>& Values) const {
    const TCursor& cur = *Cur();
    FConnection->Quiesce(this);
    if (!ReadColumns(cur.Stmt.get(), cur.Types, Values)) FinishColumns(cur.Types, Values);
}

void TSQLiteDataSet::CursorGetRecord(int Index, std::vector<TFieldValue>& Values) const {
    if (Index < 0) DatabaseError(Tr("Record not found"));
    const TCursor& cur = *Cur();
    if (static_cast<size_t>(Index) < cur.Prefix.size()) {
        Values = cur.Prefix[static_cast<size_t>(Index)];
        return;
    }
    if (cur.Ahead) {
        const bool there = ReadAheadHas(Index);
        if (!there) DatabaseError(Tr("Record not found"));
        bool finished = true;
        if (cur.Ahead && cur.Ahead->TakeRow(Index, Values, finished)) {
            if (!finished) FinishColumns(cur.Types, Values);
            cur.Ahead->Release(Index);
            return;
        }
        // A record passed already (a move back, the same one asked for again): the read-ahead
        // ends and the statement runs again up to it. Or it ended on the way (an unreadable
        // row): the statement is on the record.
        if (cur.Ahead) EndReadAhead();
    }
    if ((cur.Done || Index != cur.Row) && !StepTo(Index)) DatabaseError(Tr("Record not found"));
    ReadRow(Values);
}

// ---------------------------------------------------------------------------------------------
// TSQLiteQuery

LG_DEFINE_CLASS(TSQLiteQuery, TSQLiteDataSet, [](TClassBuilder<TSQLiteQuery>& b) { DefineSQLQueryProperties(b); })

// ---------------------------------------------------------------------------------------------
// TSQLiteTable

LG_DEFINE_CLASS(TSQLiteTable, TSQLiteDataSet, [](TClassBuilder<TSQLiteTable>& b) { DefineSQLTableProperties(b); })

std::string TSQLiteTable::QuotedTableName() {
    Connection()->SetConnected(true);
    sqlite3* db = ConnectionHandle();
    // The name is looked up, never pasted: only a table or view that exists is selected from, by
    // its own name, quoted as an identifier.
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                           "COLLATE NOCASE",
                           -1, &raw, nullptr) != SQLITE_OK)
        DatabaseError(TrFormat("SQL error: %1", {std::string(sqlite3_errmsg(db))}));
    TStmt stmt(raw);
    const std::string wanted = Cp1252ToUtf8(TableName());
    sqlite3_bind_text(stmt.get(), 1, wanted.data(), static_cast<int>(wanted.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        DatabaseError(TrFormat("Table '%1' not found in \"%2\"", {TableName(), Connection()->DatabaseName()}));
    const std::string real = FromDb(sqlite3_column_text(stmt.get(), 0), sqlite3_column_bytes(stmt.get(), 0));
    return QuoteIdentifier(real);
}

}  // namespace linhagrafo
