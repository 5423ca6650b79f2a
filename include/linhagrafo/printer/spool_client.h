#pragma once
// The client side of the spool server (lnspoold): the server's interface as the output channel
// uses it, the link record the channel keeps, and the text commands and reply decoding.
//
// A server that cannot be reached answers Status with 0, so the channel prints straight to the
// device; a server that answers and refuses a request raises ESpoolError with its reason.
#include "linhagrafo/config.h"
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "linhagrafo/printer/spool_wire.h"
#include "linhagrafo/printer/transports.h"

namespace linhagrafo {

// The spool server as the channel calls it. Calls are synchronous; every method except Status
// raises ESpoolError when the server refuses the request or cannot be reached.
class LINHAGRAFO_EXPORT IKRVSpool {
public:
    virtual ~IKRVSpool() = default;
    // Asks for an entry; returns the reply text "CONECT=<id>|SPLNAME=<file>|SPLSEQ=<seq>".
    virtual std::string GetEntry(const std::string& DocName, const std::string& AppName, const std::string& Device,
                                 const std::string& ConnectionId) = 0;
    // Hands the written file of entry Seq to the server, which then owns the job.
    virtual void ConfirmEntry(const std::string& Seq) = 0;
    // Gives entry Seq up; the server deletes its file.
    virtual void CancelEntry(const std::string& Seq) = 0;
    // 1 when the server is ready; 0 when it cannot be reached. A server that answers with an
    // error raises ESpoolError.
    virtual int Status() = 0;
    // The open output of granted entry Seq, whose reply named File: where the channel writes the
    // job. Null (the default) lets the channel open File as a device name. The link to lnspoold
    // opens only a fresh private file of the server's spool folder (refusing anything else with
    // ESpoolError), or, to a remote server, sends the bytes over the connection.
    virtual std::unique_ptr<IOutputTransport> OpenEntry(const std::string& File, const std::string& Seq,
                                                        const std::string& DocName);
};

// Where the local server listens: $LINHAGRAFO_SPOOL_SOCKET (one process's choice), else the
// string value Socket of the user's settings key Software\Linhagrafo\Spool, else
// $XDG_RUNTIME_DIR/linhagrafo/lnspoold.sock, else /tmp/linhagrafo-<uid>/lnspoold.sock.
LINHAGRAFO_EXPORT std::string DefaultSpoolSocketPath();
// The secret file of a remote server: $LINHAGRAFO_SPOOL_SECRET_FILE, else the string value
// SecretFile of the user's settings key Software\Linhagrafo\Spool; empty when neither is set.
LINHAGRAFO_EXPORT std::string DefaultSpoolSecretFile();
// The TCP port of a remote server when the machine name gives none.
constexpr int DefaultSpoolTcpPort = 5170;

// Creates the server object. The connection is made on the first call and made again after it
// fails, so creating never raises.
class LINHAGRAFO_EXPORT CoKRVSpool {
public:
    // The local server (DefaultSpoolSocketPath).
    static std::shared_ptr<IKRVSpool> Create();
    // The server on machine MachineName over TCP: "host", "host:port" or "[v6addr]:port". The
    // job's bytes travel over the connection. With a secret file (DefaultSpoolSecretFile when
    // none is given; empty for none) client and server prove to each other that they know the
    // secret before anything else is sent.
    static std::shared_ptr<IKRVSpool> CreateRemote(const std::string& MachineName);
    static std::shared_ptr<IKRVSpool> CreateRemote(const std::string& MachineName, const std::string& SecretFile);
    // The server listening on the Unix-domain socket SocketPath.
    static std::shared_ptr<IKRVSpool> CreateAt(const std::string& SocketPath);
};

// How output channels obtain their server object (CoKRVSpool::Create by default); tests and
// programs that use another server install their own. Null restores the default. Returns the
// previous factory.
using TSpoolFactory = std::function<std::shared_ptr<IKRVSpool>()>;
LINHAGRAFO_EXPORT TSpoolFactory SetSpoolFactory(TSpoolFactory Factory);
LINHAGRAFO_EXPORT std::shared_ptr<IKRVSpool> CreateChannelSpool();

// The spool link record of one output channel.
struct LINHAGRAFO_EXPORT TSpoolData {
    bool Linked = false;       // an entry is held and must be confirmed or cancelled
    std::string ConnectionId;  // identifies the channel to the server; fixed for its life
    std::string AppName;       // the program's name
    std::string SpoolFile;     // the file written while linked; the device otherwise
    std::string SpoolSeq;      // sequence of the held entry, at most 4 characters
    bool LocalPort = true;     // the channel's device is a local port
    bool LinkOk = false;       // the channel may write: entry granted, or no spool needed
};

// A callback for clients that receive server messages; nothing in the library raises it.
using TNonifyDDEMsg = std::function<void(void* Sender, const std::string& Msg)>;

// "GET_ENTRY" CR LF A CR LF B CR LF C CR LF D.
LINHAGRAFO_EXPORT std::string GetSplNewEntryCmd(const std::string& A, const std::string& B, const std::string& C, const std::string& D);
// "CONFIRM_ENTRY" CR LF Seq.
LINHAGRAFO_EXPORT std::string GetSplConfirmCmd(const std::string& Seq);
// "CANCEL_ENTRY" CR LF Seq.
LINHAGRAFO_EXPORT std::string GetSplCancelCmd(const std::string& Seq);
// Whether reply Msg is for ConnId: the text after "CONECT=" in the first "|"-field (empty when
// the field has no such key), compared in upper case with ConnId.
LINHAGRAFO_EXPORT bool IsSplCallReturn(const std::string& Msg, const std::string& ConnId);
// Takes CONECT=, SPLNAME= and SPLSEQ= values out of the "|"-fields of Msg, trimmed of blanks; a
// later field overrides an earlier one; outputs without a field keep their values.
LINHAGRAFO_EXPORT void DecodeSplResult(const std::string& Msg, std::string& Conect, std::string& SplName, std::string& SplSeq);

// The program's name as the link knows it: the file name of ExePath without folder and
// extension, cut at its first remaining ".".
LINHAGRAFO_EXPORT std::string SpoolAppName(const std::string& ExePath);
// AppName followed by the hours, minutes and seconds of At (VENDAS140509 at 14:05:09).
LINHAGRAFO_EXPORT std::string SpoolConnectionId(const std::string& AppName, const std::tm& At);

}  // namespace linhagrafo
